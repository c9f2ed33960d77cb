#pragma once
#include "platform/scene/Component.h"

// A water volume: every wheel that enters splashes where it goes in.
class WaterObj : public rut::Component {
    RUT_COMPONENT(WaterObj)
public:
    void onTriggerEnter(rut::Collider& other) override;
};
