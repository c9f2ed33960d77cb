#pragma once
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

class Level;
class MainManager;

// The gameplay camera: follows the player car's camera target from behind and above with damped
// turning and height, and stops where it is when the run fails.
class CarCameraScript : public rut::Component {
    RUT_COMPONENT(CarCameraScript)
public:
    static inline rut::Ref<CarCameraScript> instance;

    bool isformanual = false;
    rut::Ref<rut::Transform> target;
    float distance = 6.4f;
    float height = 1.4f;
    float rotationDamping = 3;
    float heightDamping = 2;
    float zoomRatio = 0.5f;
    float defaultFOV = 60;
    float tempFov = 0;
    rut::Vector3 rotationVector;
    bool trace = false;
    bool stopTrace = false;
    bool fail = false;
    // The win's camera move: a swing round to the truck's side and closer, within the second
    // before the win panel.
    static constexpr float kCelebrateFor = 0.9f;
    static constexpr float kCelebrateSwing = 55;  // degrees round the truck
    static constexpr float kCelebrateCloser = 0.35f;
    float celebrated = -1;  // seconds into the move; below 0 before a win

    // Knocks the camera about its pose for `seconds`, `strength` units at first, dying away; it
    // ends where it began, so a failed run's camera still keeps its pose.
    static void Shake(float seconds, float strength);
    bool shaking() const { return shakeLeft_ > 0; }

    void OnFail(Level* error);
    void OnGameComplete();
    void Follow();
    void OnGas(bool) {}

    // Moves `current` toward `wanted` the shorter way round by `fraction` of the gap, in degrees.
    static float dampHeading(float current, float wanted, float fraction);

    void onEnable() override;
    void onDisable() override;
    void onStart() override;
    void onDestroy() override;
    void onPhysicsStep() override;
    void onLateFrame() override;

private:
    void onWon(Level*) { OnGameComplete(); }
    rut::Transform* carCameraTarget() const;
    rut::Ref<MainManager> failSource_;
    float celebrateFrom_ = 0;
    float shakeLeft_ = 0, shakeFor_ = 0, shakeStrength_ = 0;
    void follow();
    void shakeStep();  // whose OnLevelFail was joined
};
