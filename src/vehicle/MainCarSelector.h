#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"

struct CarContainer;

// Shows the chosen car at a showroom point, replacing the car shown before.
class MainCarSelector : public rut::Component {
    RUT_COMPONENT(MainCarSelector)
public:
    std::shared_ptr<CarContainer> carContainer;
    rut::Ref<rut::Transform> carPosition;
    int32_t carIndex = 0;

    void CreateCar(int32_t indx, int32_t mod);
    void onStart() override { CreateCar(-1, -1); }
};

// A test rig that spins its front wheel bodies with a torque every physics step.
class test : public rut::Component {
    RUT_COMPONENT(test)
public:
    std::vector<rut::Ref<rut::Rigidbody>> frontwheels;
    float torque = 0;
    int32_t forward = 1;

    void onPhysicsStep() override;
};
