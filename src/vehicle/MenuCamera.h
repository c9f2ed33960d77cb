#pragma once
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

// The home screen's camera: dragging the finger orbits it.
class MenuCamera : public rut::Component {
    RUT_COMPONENT(MenuCamera)
public:
    rut::Vector3 dragOrigin;
    rut::Vector3 currentEulerAngles;
    float rotationSpeed = 5;

    void onFrame() override;

private:
    bool held_ = false;
    rut::Vector2 pointer_;
};
