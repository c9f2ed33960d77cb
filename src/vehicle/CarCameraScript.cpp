/*
 * Drives a camera rig in two beats. The physics step copies distance, height, view angle and
 * wanted heading from the settings and the car; the late frame then damps the rig toward them and
 * looks at the target. A win starts a timed swing that takes over heading and distance, while a
 * fail sets stopTrace, which freezes the rig's pose. Shaking moves only the child camera, after
 * the rig is placed, and so works on a frozen rig too.
 */
#include "vehicle/CarCameraScript.h"

#include <algorithm>
#include <cmath>

#include "game/Level.h"
#include "game/MainManager.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/fx/Camera.h"
#include "platform/tween/Tween.h"
#include "vehicle/CameraSettings.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"

void CarCameraScript::reflect(rut::TypeBuilder<CarCameraScript>& t) {
    t.field("isformanual", &CarCameraScript::isformanual)
        .field("target", &CarCameraScript::target)
        .field("distance", &CarCameraScript::distance)
        .field("height", &CarCameraScript::height)
        .field("rotationDamping", &CarCameraScript::rotationDamping)
        .field("heightDamping", &CarCameraScript::heightDamping)
        .field("zoomRatio", &CarCameraScript::zoomRatio)
        .field("defaultFOV", &CarCameraScript::defaultFOV)
        .field("rotationVector", &CarCameraScript::rotationVector)
        .field("trace", &CarCameraScript::trace)
        .method("OnGameComplete", &CarCameraScript::OnGameComplete)
        .method("Follow", &CarCameraScript::Follow)
        .method("OnGas", &CarCameraScript::OnGas);
}

void CarCameraScript::onEnable() {
    instance = this;
    // The win's camera height, also when no one else sets it.
    MainManager::OnLevelComplete.add(this, &CarCameraScript::onWon);
}

void CarCameraScript::onDisable() {
    instance = this;
    MainManager::OnLevelComplete.remove(this, &CarCameraScript::onWon);
}

// OnLevelFail belongs to one manager object, so that object is remembered for onDestroy() to leave
// the same one.
void CarCameraScript::onStart() {
    if (MainManager* mm = MainManager::instance.get()) {
        mm->OnLevelFail.add(this, &CarCameraScript::OnFail);
        failSource_ = mm;
    }
    if (!isformanual)
        if (rut::Transform* t = carCameraTarget()) target = t;
    // These values hold only while there is no CameraSettings object; otherwise each physics step
    // that is not stopped replaces them.
    distance = 18;
    height = 10;
    tempFov = defaultFOV;
}

void CarCameraScript::onDestroy() {
    if (MainManager* mm = failSource_.get()) mm->OnLevelFail.remove(this, &CarCameraScript::OnFail);
}

rut::Transform* CarCameraScript::carCameraTarget() const {
    CarManager* cm = CarManager::Instance.get();
    Carcontroller* car = cm ? cm->myCar.get() : nullptr;
    rut::SceneObject* t = car ? car->cameraTarget.get() : nullptr;
    return t ? &t->transform() : nullptr;
}

void CarCameraScript::OnFail(Level*) { stopTrace = true; }

// Lasts until the next physics step copies the settings' height again.
void CarCameraScript::OnGameComplete() {
    height = 9;
    celebrated = 0;
}

// From 10 to 350 the raw gap is 340, which becomes -20, so half the gap gives 0 rather than 180.
// The result is not wrapped into 0 to 360.
float CarCameraScript::dampHeading(float current, float wanted, float fraction) {
    float d = rut::Mathf::repeat(wanted - current, 360.0f);
    if (d > 180) d -= 360;
    return current + d * fraction;
}

void CarCameraScript::onPhysicsStep() {
    if (stopTrace || !CarManager::Instance) return;
    const CameraSettings* s = CameraSettings::instance.get();
    rut::Transform* carTarget = carCameraTarget();
    // The car is placed after the camera may have started; follow it once it is there.
    if (!isformanual && !target && carTarget) target = carTarget;
    // Only the wanted heading is set here; follow() turns the rig toward it gradually.
    if (carTarget) rotationVector.y = carTarget->eulerAngles().y + (s ? s->yRotation : 0.0f);
    if (s) {
        distance = s->distance;
        height = s->height;
        defaultFOV = s->fov;
    }
    // The settings' base is the field of view: it does not creep by zoomRatio each step.
    if (rut::Camera* cam = getComponentInChildren<rut::Camera>()) cam->fieldOfView = defaultFOV;
}

// A new shake replaces one still running. Refusing a length of 0 or less also keeps shakeFor_, a
// divisor in shakeStep(), above zero.
void CarCameraScript::Shake(float seconds, float strength) {
    CarCameraScript* c = instance.get();
    if (!c || seconds <= 0) return;
    c->shakeLeft_ = c->shakeFor_ = seconds;
    c->shakeStrength_ = strength;
}

void CarCameraScript::onLateFrame() {
    follow();
    shakeStep();
}

// On the camera below the rig, so the rig's own pose, followed or kept, is never disturbed.
void CarCameraScript::shakeStep() {
    if (shakeLeft_ <= 0) return;
    rut::Camera* cam = getComponentInChildren<rut::Camera>();
    // A camera on the rig itself is not shaken, since writing its local position would overwrite
    // the followed pose.
    if (!cam || &cam->transform() == &transform()) return;
    shakeLeft_ = std::max(0.0f, shakeLeft_ - rut::Time::deltaTime());
    // Strength fades linearly: 0.5 over 0.4 s is down to 0.125 with 0.1 s left. At zero the camera
    // returns exactly to its local origin.
    const float k = shakeStrength_ * shakeLeft_ / shakeFor_;
    const float t = shakeLeft_ * 60;
    cam->transform().setLocalPosition(
        shakeLeft_ > 0 ? rut::Vector3{std::sin(t * 0.9f) * k, std::sin(t * 1.3f + 1) * k, 0}
                       : rut::Vector3::zero());
}

void CarCameraScript::follow() {
    if (stopTrace || (!isformanual && !CarManager::Instance)) return;
    rut::Transform* t = target.get();
    if (!t) return;
    // The offset is applied before the target's position is read, so this frame already aims at
    // the moved point.
    if (const CameraSettings* s = CameraSettings::instance.get()) {
        const rut::Vector3 lp = t->localPosition();
        t->setLocalPosition({lp.x, lp.y, s->yUzaklik});
    }
    const rut::Vector3 at = t->position();
    const float dt = rut::Time::deltaTime();
    rut::Transform& cam = transform();
    float heading =
        dampHeading(cam.eulerAngles().y, rotationVector.y, rut::Mathf::clamp01(rotationDamping * dt));
    float away = distance;
    if (celebrated >= 0) {
        // The first frame of the move fixes the starting heading; from then on the car's turning
        // no longer steers the camera.
        if (celebrated == 0) celebrateFrom_ = heading;
        celebrated = std::min(celebrated + dt, kCelebrateFor);
        // Smooth in and out, so the swing neither jerks off nor stops dead.
        const float s = rut::Mathf::smoothStep(0, 1, celebrated / kCelebrateFor);
        heading = celebrateFrom_ + kCelebrateSwing * s;
        // At the end of the move a distance of 18 has shrunk to 11.7.
        away = distance * (1 - kCelebrateCloser * s);
    }
    const float currentHeight = cam.position().y;
    // Height closes a share of its gap each frame: from 5 toward 10, with damping 2 and dt 0.02,
    // it reaches 5.2. The clamp prevents overshoot on a long frame.
    const float y = currentHeight + (at.y + height - currentHeight) * rut::Mathf::clamp01(heightDamping * dt);
    // The offset is level, so away is the horizontal distance, and y is then replaced by the
    // damped height.
    rut::Vector3 p = at - rut::Quaternion::euler(0, heading, 0) * rut::Vector3::forward() * away;
    p.y = y;
    cam.setPosition(p);
    cam.lookAt(at);
}

// Glides in one second to a point 8 units to the rival's left and 5 up, taken from its pose at the
// call and not updated as it moves.
void CarCameraScript::Follow() {
    fail = true;
    MainManager* mm = MainManager::instance.get();
    Level* lv = mm ? mm->currentLevel.get() : nullptr;
    rut::SceneObject* rival = lv ? lv->enemyCar.get() : nullptr;
    if (!rival) return;
    const rut::Transform& r = rival->transform();
    rut::Tween::move(transform(), r.position() - r.right() * 8.0f + rut::Vector3{0, 5, 0}, 1);
}
