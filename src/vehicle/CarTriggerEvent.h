#pragma once
#include "platform/data/CallList.h"
#include "platform/scene/Component.h"

// A level's one-shot trigger: the first time the player's car drives through, its calls run.
class CarTriggerEvent : public rut::Component {
    RUT_COMPONENT(CarTriggerEvent)
public:
    static constexpr int kCarLayer = 9;
    rut::CallList ontrigger;
    bool once1 = false;

    void onTriggerEnter(rut::Collider& other) override;
};
