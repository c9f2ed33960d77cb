#pragma once
#include "platform/scene/Component.h"

// The first run's hint over the steering wheel: "hold and turn", until the wheel is first held.
// Shown once per install: the stored flag "steerHintShown" remembers that it was taken.
class SteerHint : public rut::Component {
    RUT_COMPONENT(SteerHint)
public:
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

private:
    void OnGas(bool gas);
};
