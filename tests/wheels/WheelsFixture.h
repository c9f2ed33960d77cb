#pragma once
// The real game and truck for the wheel, body and camera tests, with the tyre template, a splash
// pool and the camera rig that the game's scenes are to carry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "garage/CarContainer.h"
#include "platform/fx/Camera.h"
#include "platform/fx/ParticleSystem.h"
#include "vehicle/CameraSettings.h"
#include "vehicle/CarCameraScript.h"
#include "vehicle/JointedWheel.h"
#include "vehicle/TireSmoke.h"
#include "vehicle/VehicleFixture.h"
#include "vehicle/WheelSkid.h"

namespace wheelstest {

using rut::Vector3;
using vehicletest::kStep;

inline constexpr const char* kTireTemplate = "templates/cars/Tire.json";
inline constexpr const char* kFollowCamera = "templates/cameras/FollowCamera.json";
inline constexpr const char* kCameraSettings = "templates/cameras/CameraSettings.json";

class WheelsGame : public vehicletest::VehicleGame {
protected:
    // Launches into the first level with the tyre template on the game manager, and taps to start.
    void startRunWithTyres(bool withTyreTemplate = true) {
        launch();
        ASSERT_TRUE(MainManager::instance);
        // The home scene gives the game its tyre; a test may take it away.
        manager().tireTemplate = withTyreTemplate ? rut::loadTemplate(kTireTemplate) : rut::Template{};
        frames(10);
        ASSERT_TRUE(click("TapToStartButton"));
        frames(2);
        ASSERT_TRUE(car());
    }

    std::vector<JointedWheel*> jointedWheels() const {
        return car()->object().getComponentsInChildren<JointedWheel>();
    }
    std::vector<WheelSkid*> skids() const { return car()->object().getComponentsInChildren<WheelSkid>(); }

    static rut::SceneObject& spawn(const char* templatePath) {
        rut::SceneObject* o = rut::instantiate(rut::loadTemplate(templatePath));
        EXPECT_TRUE(o) << templatePath;
        return *o;
    }

    // Holds the gas with the finger on the steering wheel.
    void holdGas() { press(wheelCentre()); }
    void releaseGas() { release(wheelCentre()); }
};

}  // namespace wheelstest
