#pragma once
#include "platform/data/CallList.h"
#include "platform/scene/Component.h"

// Earthquake trigger: the car's first arrival fires the level's list and shakes the camera.
class DepremTrigger : public rut::Component {
    RUT_COMPONENT(DepremTrigger)
public:
    rut::CallList OnTrigger;
    bool once = false;

    void onTriggerEnter(rut::Collider& other) override;
};
