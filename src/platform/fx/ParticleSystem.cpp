/*
 * Runs a particle effect on the CPU: play() starts the clock, onFrame() ages and moves live
 * particles and then spawns new ones, and the renderer reads the result through particles(),
 * colorOf() and sizeOf(). Both emit() and timed emission go through spawn(), which enforces
 * maxParticles. Randomness comes from a seed taken in onCreate(), so looks depend on the order in
 * which systems are created.
 */
#include "platform/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Reflect.h"
#include "platform/fx/RenderTypes.h"
#include "platform/scene/Engine.h"

namespace rut {

namespace {
// Each system draws from its own sequence, so effects never move the game's random source.
uint32_t g_nextSeed = 0x9e3779b9u;
}  // namespace

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
    t.field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("emissionRate", &ParticleSystem::emissionRate)
        .field("startColor", &ParticleSystem::startColor)
        .field("endColor", &ParticleSystem::endColor)
        .field("startSize", &ParticleSystem::startSize)
        .field("endSize", &ParticleSystem::endSize)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("coneAngle", &ParticleSystem::coneAngle)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("sprite", &ParticleSystem::sprite);
}

void ParticleSystem::onCreate() {
    seed_ = g_nextSeed;
    // Unsigned overflow wraps by definition, so this step is well defined and gives the next
    // system another seed.
    g_nextSeed = g_nextSeed * 1664525u + 1013904223u;
    if (playOnAwake) play();
}

// Restarts the clock and the fractional debt but leaves live particles in place, so replaying
// overlaps the previous burst.
void ParticleSystem::play() {
    playing_ = true;
    elapsed_ = 0;
    emitDebt_ = 0;
    ++playCount_;
}

// Ends timed emission only; onFrame() still moves and expires the particles already out.
void ParticleSystem::stop() { playing_ = false; }

// Works whether or not the system is playing. emitted_ grows by the number asked for, even when
// spawn() drops some at the cap.
void ParticleSystem::emit(int count) {
    if (count <= 0) return;
    emitted_ += count;
    for (int i = 0; i < count; ++i) spawn();
}

float ParticleSystem::random01() {
    // xorshift32: cheap, and the same effect looks the same on every run.
    if (seed_ == 0) seed_ = 0x6d2b79f5u;
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::spawn() {
    if (maxParticles <= 0 || static_cast<int>(particles_.size()) >= maxParticles) return;
    const float spread = std::clamp(coneAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
    // Uniform over the cone's cap.
    const float cosA = 1.0f - random01() * (1.0f - std::cos(spread));
    // The max absorbs rounding that could push the value under the root just below zero.
    const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    const float phi = random01() * 2.0f * Mathf::PI;
    const Vector3 local{sinA * std::cos(phi), sinA * std::sin(phi), cosA};
    Particle p;
    p.position = transform().position();
    p.velocity = transform().rotation() * local * startSpeed;
    // The floor keeps the age / lifetime divisions in colorOf() and sizeOf() finite.
    p.lifetime = std::max(0.01f, startLifetime);
    particles_.push_back(p);
}

Color ParticleSystem::colorOf(const Particle& p) const {
    return Color::lerp(startColor, endColor, p.age / p.lifetime);
}

float ParticleSystem::sizeOf(const Particle& p) const {
    return Mathf::lerp(startSize, endSize, p.age / p.lifetime);
}

void ParticleSystem::onFrame() {
    const float dt = Time::deltaTime();
    if (!particles_.empty()) {
        const Vector3 g = Vector3{0, -9.81f, 0} * gravityModifier;
        for (auto& p : particles_) {
            p.age += dt;
            p.velocity += g * dt;
            p.position += p.velocity * dt;
        }
        std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    }
    if (!playing_) return;
    elapsed_ += dt;
    // Carries fractions between frames: at rate 10 and dt 0.016 the debt grows by 0.16, so the
    // seventh frame reaches 1.12, spawns one and keeps 0.12.
    emitDebt_ += std::max(0.0f, emissionRate) * dt;
    // Bounded so a long frame cannot flood the system.
    const int n = std::min(static_cast<int>(emitDebt_), std::max(0, maxParticles));
    emitDebt_ -= static_cast<float>(n);
    // Drops the backlog left by the cap: debt 7.5 with maxParticles 5 spawns 5, leaves 2.5, and
    // keeps only 0.5.
    if (emitDebt_ > 1) emitDebt_ = std::fmod(emitDebt_, 1.0f);
    for (int i = 0; i < n; ++i) spawn();
    if (!looping && elapsed_ >= duration) playing_ = false;
}

void registerFxTypes() {
    TypeRegistry::instance().add<ParticleSystem>();
    registerRenderTypes();
}

}  // namespace rut
