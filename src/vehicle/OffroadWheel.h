#pragma once
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

// Parts of a detailed off-road wheel and suspension rig, for car templates that model one. The
// truck's own components do not read them.

// One wheel with its suspension.
struct Offroad_Wheel {
    RUT_RECORD(Offroad_Wheel)
    rut::Ref<rut::Collider> wheelCollider;
    rut::Ref<rut::Transform> wheelMesh;
    rut::Ref<rut::Transform> steeringJoint;
    rut::Ref<rut::Transform> upperArm;
    rut::Ref<rut::Transform> lowerArm;
    rut::Ref<rut::Transform> absorber;
    rut::Ref<rut::Transform> spring;
};

// An axle: its two wheels and what joins them.
struct OffroadWheel {
    RUT_RECORD(OffroadWheel)
    Offroad_Wheel left;
    Offroad_Wheel right;
    rut::Ref<rut::Transform> axle;
    rut::Ref<rut::Transform> cardan;
    rut::Ref<rut::Transform> tieRod;
};

// The rest of the drivetrain.
struct OtherOffroadElements {
    RUT_RECORD(OtherOffroadElements)
    std::vector<rut::Ref<rut::Transform>> cardans;
    std::vector<rut::Ref<rut::Transform>> tieRods;
    std::vector<rut::Ref<rut::Transform>> axles;
};
