#pragma once
#include "platform/scene/Component.h"

// A fail volume: the car's first arrival ends the run as failed.
class FailArea : public rut::Component {
    RUT_COMPONENT(FailArea)
public:
    bool once1 = false;

    void onTriggerEnter(rut::Collider& other) override;
};
