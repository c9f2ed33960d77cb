#pragma once
#include <cstdint>

#include "platform/core/Vector3.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

class Level;
class MonsterTruckController;

// The game-side driving logic at the root of every car template: turns the steering wheel, the
// gas and the gear into the truck's inputs, slows the car on slippery ground, stops it at the end
// of a run, and reports the speed, the run clock and the fuel.
class Carcontroller : public rut::Component {
    RUT_COMPONENT(Carcontroller)
public:
    static inline rut::Ref<Carcontroller> carController;

    int32_t carIndex = 0;
    rut::Ref<MonsterTruckController> truck;
    rut::Ref<rut::Transform> sensorPos;
    rut::Ref<rut::ParticleSystem> camurParticle;
    rut::Ref<rut::ParticleSystem> desertParticle;
    rut::Ref<rut::SceneObject> frenObj;
    float torque = 0;
    float maxAng = 0;
    float maxAngTempSil = 0;
    float maxAngIttirme = 0;
    rut::Vector3 oldPos;
    rut::Ref<rut::SceneObject> bodyObj;
    rut::Ref<rut::SceneObject> cameraTarget;
    rut::Ref<rut::SceneObject> smkeParticleNormal;
    bool isGameCompleted = false;
    float direksiyonVal = 0;
    bool isMoving = false;
    int32_t forward = 1;
    float stackTimer = 0;
    float gasTimer = 0;
    float kaymaTime = 0;
    float ekstraKaymaVal = 0;
    bool kaymaOnce = false;
    float jumpForce = 0;
    float maxAngIttirmeTimer = 0;
    rut::Ref<rut::Transform> SettingCar;
    float carpismaDelay = 0;
    float steerAngle = 0;
    float totalAngle = 0;
    float yavaslama = 1;
    bool isSlowly = false;
    float pressTimer = 0;

    void OnSteer(float _angle);
    void OnSteerAI(float _angle);
    void OnGas(bool _gas);
    void OnGearChanged(bool _forward);
    void OnGameStarted(Level* lv);
    void OnGameComplete(Level* lv);
    void OnGameFail(Level* lv);
    void StopCar();
    void UpgradeWheels();
    void SetKaymaEfekti(bool _isSlowly);
    void OnTrigger();
    void Jump() {}
    void Init() {}

    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onDisable() override;
    void onDestroy() override;
    void onPhysicsStep() override;

    static constexpr float kLockedWheelDrag = 30000000.0f;

private:
    int reloadFrame_ = -1;  // R reloads once a frame, however many steps the frame has
};
