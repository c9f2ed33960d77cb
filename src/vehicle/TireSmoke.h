#pragma once
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// A wheel's smoke emitter; the wheel starts and stops it.
class TireSmoke : public rut::Component {
    RUT_COMPONENT(TireSmoke)
public:
    rut::Ref<rut::ParticleSystem> smoke;

    void playSmoke();
    void stopSmoke();

    void onCreate() override;
};
