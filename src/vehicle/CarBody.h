#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

class Carcontroller;

// On the car body's collider: hard contacts with obstacles become the car's bump feedback.
class CarBody : public rut::Component {
    RUT_COMPONENT(CarBody)
public:
    static constexpr int kObstacleLayer = 17;
    rut::Ref<Carcontroller> car;

    void onStart() override;
    void onContactBegin(const rut::Contact& c) override;
};
