#pragma once
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

// A coin on the course: spins until the car (or the space key) claims it, then flies up and
// shrinks away. It counts once, however many times it is claimed.
class Coin : public rut::Component {
    RUT_COMPONENT(Coin)
public:
    static constexpr float kSpinDegreesPerSecond = 150;
    static constexpr float kFlyHeight = 3.5f;
    static constexpr float kFlyTime = 0.2f;
    static constexpr float kShrinkTime = 0.15f;

    rut::Ref<rut::Transform> dolar;
    rut::Ref<rut::ParticleSystem> prt;
    bool actived = false;

    void onFrame() override;
    void onTriggerEnter(rut::Collider& other) override;
    void OnClaim();
};
