#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// The follow camera's distance, height, side angle, target offset and field of view; one object
// for the whole game. Height and side angle follow the car's speed.
class CameraSettings : public rut::Component {
    RUT_COMPONENT(CameraSettings)
public:
    static inline rut::Ref<CameraSettings> instance;

    float yUzaklik = 0;
    float yRotation = 0;
    float distance = 0;
    float height = 0;
    float fov = 60;

    void onStart() override;
    void onFrame() override;
};
