/*
 * Throws particle effects described by tables of layers, one table for each FxKind. Burst records
 * the effect's name and spawns it at full count, while Spray spawns a share of it and records
 * nothing. spawn makes a parent object with one particle system per layer and leaves the removal
 * to an FxBurst on that parent. The recorded names wait in one static list until takeBursts or
 * reset empties it.
 */
#include "ui/FxMngr.h"

#include <algorithm>
#include <span>
#include <utility>

#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "ui/FxBurst.h"

namespace {

// One layer of an effect: a cloud of particles of one look thrown out in a cone around `up`.
struct Layer {
    // The tables below fill these fields by position, so a change in their order changes the
    // meaning of every row. The first mud row reads: size 0.38 to 0.22, speed 6.5, lifetime 0.9,
    // cone 35, gravity 1.3, count 26, and `up` left at 1.
    rut::Color start, end;
    float startSize, endSize;
    float speed, lifetime, cone, gravity;
    int count;
    float up = 1;  // 1 straight up, 0 sideways out of the ground
};

constexpr rut::Color kMud{0.36f, 0.24f, 0.13f, 1}, kMudEnd{0.30f, 0.20f, 0.11f, 0.7f};
constexpr rut::Color kWater{0.86f, 0.94f, 1.0f, 0.9f}, kFoam{1, 1, 1, 0};
constexpr rut::Color kDust{0.80f, 0.70f, 0.52f, 0.55f}, kDustEnd{0.84f, 0.76f, 0.60f, 0};
constexpr rut::Color kGold{1.0f, 0.88f, 0.25f, 1}, kSpark{1.0f, 1.0f, 0.85f, 0};

// Clods arc up and fall back; a water sheet fans out wide and fades to foam; dust lingers and
// rises; a crash throws dark debris and sparks inside a dust cloud; a coin sparkles all round;
// the finish throws confetti of four colours high over the line.
const Layer kMudLayers[] = {{kMud, kMudEnd, 0.38f, 0.22f, 6.5f, 0.9f, 35, 1.3f, 26},
                            {kMudEnd, {0.4f, 0.3f, 0.2f, 0}, 0.2f, 0.5f, 3.5f, 0.6f, 60, 0.6f, 14}};
// The second row is the one that sets `up`: at 0.3 its foam leans low over the ground instead of
// rising.
const Layer kWaterLayers[] = {{kWater, kFoam, 0.45f, 1.5f, 7.5f, 0.8f, 40, 1.1f, 44},
                              {kFoam, {1, 1, 1, 0}, 0.9f, 2.2f, 1.2f, 0.9f, 80, 0.1f, 12, 0.3f}};
// The negative gravity makes the dust drift upward.
const Layer kDustLayers[] = {{kDust, kDustEnd, 0.6f, 2.4f, 1.6f, 1.3f, 60, -0.04f, 10}};
const Layer kCrashLayers[] = {
    {{0.25f, 0.21f, 0.17f, 1}, {0.2f, 0.18f, 0.15f, 0.6f}, 0.45f, 0.2f, 10, 1.2f, 70, 1.2f, 40},
    {{1.0f, 0.75f, 0.3f, 1}, {1.0f, 0.4f, 0.1f, 0}, 0.25f, 0.05f, 13, 0.5f, 80, 0.8f, 30},
    {kDust, kDustEnd, 1.4f, 4.0f, 3, 1.5f, 80, -0.05f, 18}};
// The second row is a single particle with no speed: a flash that shrinks from 1.6 to 0.2 in a
// quarter of a second.
const Layer kCoinLayers[] = {{kGold, kSpark, 0.35f, 0.05f, 4, 0.5f, 180, 0, 26},
                             {{1, 1, 0.9f, 0.9f}, {1, 0.95f, 0.6f, 0}, 1.6f, 0.2f, 0, 0.25f, 0, 0, 1}};
const Layer kFinishLayers[] = {
    {{0.95f, 0.25f, 0.3f, 1}, {0.95f, 0.25f, 0.3f, 0.8f}, 0.32f, 0.32f, 13, 2.6f, 28, 0.55f, 30},
    {{0.25f, 0.6f, 1.0f, 1}, {0.25f, 0.6f, 1.0f, 0.8f}, 0.32f, 0.32f, 12, 2.6f, 32, 0.55f, 30},
    {{1.0f, 0.85f, 0.2f, 1}, {1.0f, 0.85f, 0.2f, 0.8f}, 0.32f, 0.32f, 14, 2.6f, 26, 0.55f, 30},
    {{0.35f, 0.9f, 0.4f, 1}, {0.35f, 0.9f, 0.4f, 0.8f}, 0.32f, 0.32f, 11, 2.6f, 34, 0.55f, 30}};

// The spans point at the constant tables above, so they stay valid for the whole run. A value
// outside the enumeration gives an empty span.
std::span<const Layer> layersOf(FxKind kind) {
    switch (kind) {
        case FxKind::Mud:
            return kMudLayers;
        case FxKind::Water:
            return kWaterLayers;
        case FxKind::Dust:
            return kDustLayers;
        case FxKind::Crash:
            return kCrashLayers;
        case FxKind::Coin:
            return kCoinLayers;
        case FxKind::Finish:
            return kFinishLayers;
    }
    return {};
}

std::vector<std::string>& started() {
    static std::vector<std::string> s;
    return s;
}

// Throws the kind's particles at `at`; `share` of each layer's count (spray is a fraction).
void spawn(FxKind kind, const rut::Vector3& at, float share) {
    rut::Engine* e = rut::Engine::currentOrNull();
    // Without an engine nothing is drawn, but Burst has already made its record by then.
    if (!e) return;
    rut::SceneObject& o =
        rut::SceneObject::createIn(e->activeScene(), std::string("Fx_") + FxMngr::name(kind));
    o.transform().setPosition(at);
    float longest = 0;
    for (const Layer& l : layersOf(kind)) {
        // The cast rounds down, and the floor of 1 keeps a small share from losing a layer
        // altogether.
        const int n = std::max(1, static_cast<int>(static_cast<float>(l.count) * share));
        rut::SceneObject& layer = rut::SceneObject::createIn(e->activeScene(), "Layer", &o.transform());
        layer.transform().setPosition(at);
        // `up` blends the direction from forward to straight up: 1 gives up, 0.3 gives 0.7 forward
        // and 0.3 up, normalized below since a blend is shorter than 1.
        const rut::Vector3 dir = rut::Vector3::lerp(rut::Vector3::forward(), rut::Vector3::up(), l.up);
        // A look rotation needs an up hint that is not parallel to its direction, so steep layers
        // take back as the hint in place of up.
        layer.transform().setRotation(rut::Quaternion::lookRotation(
            dir.normalized(), l.up > 0.5f ? rut::Vector3::back() : rut::Vector3::up()));
        auto& p = layer.addComponent<rut::ParticleSystem>();
        p.startColor = l.start;
        p.endColor = l.end;
        p.startSize = l.startSize;
        p.endSize = l.endSize;
        p.startSpeed = l.speed;
        p.startLifetime = l.lifetime;
        p.coneAngle = l.cone;
        p.gravityModifier = l.gravity;
        p.maxParticles = n;
        p.emit(n);
        longest = std::max(longest, l.lifetime);
    }
    // The parent must outlast its slowest layer: the crash has lifetimes of 1.2, 0.5 and 1.5, so
    // it goes after 1.6 seconds.
    o.addComponent<FxBurst>().lifetime = longest + 0.1f;
}

}  // namespace

// These words are both what takeBursts hands out and the end of the object's name, as in "Fx_mud";
// changing one changes what callers compare with.
const char* FxMngr::name(FxKind kind) {
    switch (kind) {
        case FxKind::Mud:
            return "mud";
        case FxKind::Water:
            return "water";
        case FxKind::Dust:
            return "dust";
        case FxKind::Crash:
            return "crash";
        case FxKind::Coin:
            return "coin";
        case FxKind::Finish:
            return "finish";
    }
    return "";
}

void FxMngr::Burst(FxKind kind, const rut::Vector3& at) {
    // Recorded before the spawn, which may return early without an engine.
    started().push_back(name(kind));
    spawn(kind, at, 1);
}

void FxMngr::Spray(FxKind kind, const rut::Vector3& at, int count) {
    const std::span<const Layer> l = layersOf(kind);
    // The first layer's count is the divisor below, so the table must not be empty; and a count of
    // 0 would still throw one particle per layer.
    if (l.empty() || count <= 0) return;
    // `count` is measured against the first layer, and the others follow in proportion: 11 of
    // water is 11 / 44 = 0.25, which gives 11 and 3 particles.
    spawn(kind, at, static_cast<float>(count) / static_cast<float>(l.front().count));
}

// The exchange hands over the list and leaves an empty one, so a name is given out once.
std::vector<std::string> FxMngr::takeBursts() { return std::exchange(started(), {}); }

void FxMngr::reset() { started().clear(); }
