#pragma once
#include "platform/scene/Component.h"

// A fracturable prop: the car sets all of its kinematic pieces free.
class Fracture : public rut::Component {
    RUT_COMPONENT(Fracture)
public:
    bool onc = false;

    void onTriggerEnter(rut::Collider& other) override;
};
