#pragma once
#include "platform/scene/Component.h"

namespace rut {

// A particle effect. Playing starts emission; the renderer draws the particles as billboards.
class ParticleSystem : public Component {
    RUT_COMPONENT(ParticleSystem)
public:
    bool playOnAwake = false;
    float duration = 1;
    bool looping = false;
    float emissionRate = 10;

    void play();
    void stop();
    void emit(int count);
    bool isPlaying() const { return playing_; }
    int playCount() const { return playCount_; }
    int emitted() const { return emitted_; }

    void onCreate() override;
    void onFrame() override;

private:
    bool playing_ = false;
    float elapsed_ = 0;
    int playCount_ = 0;
    int emitted_ = 0;
};

void registerFxTypes();

}  // namespace rut
