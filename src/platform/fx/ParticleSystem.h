#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/data/Sprite.h"
#include "platform/scene/Component.h"

namespace rut {

// A particle effect. Playing starts emission; the renderer draws the particles as billboards.
// Particles live in world space, leave along the object's forward within a cone and fade out.
class ParticleSystem : public Component {
    RUT_COMPONENT(ParticleSystem)
public:
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0;
        float lifetime = 1;
    };

    bool playOnAwake = false;
    float duration = 1;
    bool looping = false;
    float emissionRate = 10;

    // Looks.
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    float startSize = 0.5f;
    float endSize = 0.5f;
    float startSpeed = 3;
    float startLifetime = 1;
    float coneAngle = 25;  // degrees either side of forward
    float gravityModifier = 0;
    int32_t maxParticles = 200;
    Sprite sprite;  // empty: a soft round dot

    void play();
    void stop();
    void emit(int count);
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }
    int emitted() const { return emitted_; }

    const std::vector<Particle>& particles() const { return particles_; }
    // Colour and size of a particle for its age.
    Color colorOf(const Particle& p) const;
    float sizeOf(const Particle& p) const;

    void onCreate() override;
    void onFrame() override;

private:
    void spawn();
    float random01();

    bool playing_ = false;
    float elapsed_ = 0;
    float emitDebt_ = 0;
    int playCount_ = 0;
    int emitted_ = 0;
    uint32_t seed_ = 0;
    std::vector<Particle> particles_;
};

void registerFxTypes();

}  // namespace rut
