/*
 * Turns steering, gas and gear events into wheel inputs, drag and torque for the truck. The event
 * handlers mostly store state, and onPhysicsStep() turns it into motion, the speed figure and the
 * engine sound. isGameCompleted gates driving: StopCar() and the end-of-run handlers set it, and
 * the level's start clears it. Slides, set off by SetKaymaEfekti(), cut the torque for a moment
 * through yavaslama, which then climbs back to 1.
 */
#include "vehicle/Carcontroller.h"

#include <algorithm>
#include <cmath>

#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/Tween.h"
#include "ui/HapticMngr.h"
#include "ui/SoundMngr.h"
#include "ui/UIManager.h"
#include "vehicle/Gear.h"
#include "vehicle/MonsterTruckController.h"
#include "vehicle/SteerNew.h"
#include "vehicle/TruckFx.h"

using rut::Rigidbody;
using rut::RigidbodyConstraints;

void Carcontroller::reflect(rut::TypeBuilder<Carcontroller>& t) {
    t.field("carIndex", &Carcontroller::carIndex)
        .field("truck", &Carcontroller::truck)
        .field("sensorPos", &Carcontroller::sensorPos)
        .field("camurParticle", &Carcontroller::camurParticle)
        .field("desertParticle", &Carcontroller::desertParticle)
        .field("frenObj", &Carcontroller::frenObj)
        .field("torque", &Carcontroller::torque)
        .field("maxAngTempSil", &Carcontroller::maxAngTempSil)
        .field("bodyObj", &Carcontroller::bodyObj)
        .field("cameraTarget", &Carcontroller::cameraTarget)
        .field("smkeParticleNormal", &Carcontroller::smkeParticleNormal)
        .field("jumpForce", &Carcontroller::jumpForce)
        .field("SettingCar", &Carcontroller::SettingCar)
        .method("OnSteerAI", &Carcontroller::OnSteerAI)
        .method("StopCar", &Carcontroller::StopCar)
        .method("UpgradeWheels", &Carcontroller::UpgradeWheels);
}

void Carcontroller::onCreate() { carController = rut::Ref<Carcontroller>(this); }

namespace {
// The camera that renders the world: the first active object carrying a component named Camera
// (found by name so the driving logic needs nothing of the renderer).
rut::Transform* mainCameraTransform() {
    rut::Transform* found = nullptr;
    // The walk goes on over all objects, so the test of found keeps the first match from being
    // replaced by a later object.
    rut::Engine::current().forEachObject([&](rut::SceneObject& o) {
        if (found || !o.activeInHierarchy()) return;
        for (auto& c : o.components())
            if (std::string_view(c->typeName()) == "Camera") found = &o.transform();
    });
    return found;
}

// The truck's body. When a car is instantiated this controller, at the root, is enabled before the
// truck on its child has been created and has taken its own body.
Rigidbody* truckBody(const MonsterTruckController& t) {
    return t.rb ? t.rb.get() : t.getComponent<Rigidbody>();
}
}  // namespace

void Carcontroller::onEnable() {
    Gear::onGearChanged.add(this, &Carcontroller::OnGearChanged);
    MainManager::OnLevelComplete.add(this, &Carcontroller::OnGameComplete);
    MainManager::OnLevelStart.add(this, &Carcontroller::OnGameStarted);
    if (MainManager* mm = MainManager::instance.get()) mm->OnLevelFail.add(this, &Carcontroller::OnGameFail);
    if (MonsterTruckController* t = truck.get()) {
        // The stored upgrade power is scaled by a tenth: 3 reaches InitWheels() as 0.3.
        t->InitWheels(static_cast<float>(PrefManager::GetUpgradePower(carIndex)) / 10.0f);
        // Held in place until the first touch of the steering wheel.
        if (Rigidbody* body = truckBody(*t))
            body->setConstraints(RigidbodyConstraints::FreezePositionX |
                                 RigidbodyConstraints::FreezePositionZ);
    }
}

// The steering events are joined here and left in onDestroy(), unlike the level and gear events,
// so a car that is merely disabled still receives them.
void Carcontroller::onStart() {
    if (!getComponent<TruckFx>()) object().addComponent<TruckFx>();
    SteerNew::OnSteer.add(this, &Carcontroller::OnSteer);
    SteerNew::OnGas.add(this, &Carcontroller::OnGas);
}

void Carcontroller::onDisable() {
    Gear::onGearChanged.remove(this, &Carcontroller::OnGearChanged);
    MainManager::OnLevelComplete.remove(this, &Carcontroller::OnGameComplete);
    MainManager::OnLevelStart.remove(this, &Carcontroller::OnGameStarted);
    if (MainManager* mm = MainManager::instance.get())
        mm->OnLevelFail.remove(this, &Carcontroller::OnGameFail);
}

void Carcontroller::onDestroy() {
    // A car that is no longer the current one must not silence the engine note of the car that
    // replaced it.
    if (carController.get() == this || !carController) SoundMngr::StopLoop("engine");
    SteerNew::OnSteer.remove(this, &Carcontroller::OnSteer);
    SteerNew::OnGas.remove(this, &Carcontroller::OnGas);
}

// An angle of 35 is full input, 1; 17.5 gives 0.5.
void Carcontroller::OnSteer(float _angle) {
    steerAngle = _angle;
    if (truck) truck->horizontalInput = _angle / 35.0f;
}

// Gives the truck the same input as OnSteer(), but keeps the negated angle in direksiyonVal and
// leaves steerAngle alone.
void Carcontroller::OnSteerAI(float _angle) {
    direksiyonVal = -_angle;
    if (truck) truck->horizontalInput = _angle / 35.0f;
}

// frenObj is shown exactly while the gas is off, and is switched only when its state really
// changes.
void Carcontroller::OnGas(bool _gas) {
    isMoving = _gas;
    if (rut::SceneObject* f = frenObj.get()) {
        if (_gas && f->activeSelf())
            f->setActive(false);
        else if (!_gas && !f->activeSelf())
            f->setActive(true);
    }
}

void Carcontroller::OnGearChanged(bool _forward) {
    // onPhysicsStep() uses this sign as the vertical input while the gas is held.
    forward = _forward ? 1 : -1;
    HapticMngr::HapticMedium();
}

void Carcontroller::OnGameStarted(Level*) { isGameCompleted = false; }

void Carcontroller::OnGameComplete(Level*) {
    isGameCompleted = true;
    StopCar();
}

// Beyond StopCar(), the body itself gets drag so the truck comes to rest, and the steering input
// is cleared as well.
void Carcontroller::OnGameFail(Level*) {
    isGameCompleted = true;
    StopCar();
    if (MonsterTruckController* t = truck.get()) {
        if (t->rb) {
            t->rb->setDrag(4);
            t->rb->setAngularDrag(4);
        }
        t->horizontalInput = 0;
        t->verticalInput = 0;
    }
}

// Cuts the drive and brakes each wheel with high drag. The completed mark keeps onPhysicsStep()
// from driving again before the next level start.
void Carcontroller::StopCar() {
    if (MonsterTruckController* t = truck.get()) {
        t->verticalInput = 0;
        for (auto& w : t->wheels) {
            if (!w) continue;
            w->setAngularDrag(99);
            w->setDrag(99);
        }
    }
    isGameCompleted = true;
}

// level is the power before the upgrade, so a power of 3 stores 4 and gives the wheels 0.4 at
// once.
void Carcontroller::UpgradeWheels() {
    int32_t level = PrefManager::GetUpgradePower(carIndex);
    PrefManager::SetUpgradePower(carIndex, rut::Mathf::addSat(level, 1));
    if (truck) truck->InitWheels(static_cast<float>(level + 1) / 10.0f);
}

// Restarts the slide even if one is running. kaymaTime falls by 9 a second, so the slide lasts
// about 0.11 s before grip returns.
void Carcontroller::SetKaymaEfekti(bool _isSlowly) {
    kaymaTime = 1;
    isSlowly = _isSlowly;
}

void Carcontroller::OnTrigger() {
    float speed = truck && truck->rb ? truck->rb->velocity().magnitude() : 0.0f;
    // A heavy bump needs speed and a spent delay; for the next 2 seconds contacts get only the
    // light feedback. onPhysicsStep() counts the delay down.
    if (speed > 1.2f && carpismaDelay <= 0) {
        carpismaDelay = 2;
        rut::Log::diagnostic("hard bump: heavy vibration and camera shake");
        HapticMngr::HapticHeavy();
        SoundMngr::Play("bump");
        if (rut::Transform* cam = mainCameraTransform())
            rut::Tween::shakeRotation(*cam, 0.25f, {0, 0.88f, 0}, 19, 12.8f, true);
    } else {
        HapticMngr::HapticMedium();
        SoundMngr::PlaySpaced("bump", 0.5f, 0.35f);
    }
}

void Carcontroller::onPhysicsStep() {
    MainManager* mm = MainManager::instance.get();
    MonsterTruckController* t = truck.get();
    const float dt = rut::Time::fixedDeltaTime();
    float speed = t && t->rb ? t->rb->velocity().magnitude() : 0.0f;
    // A speed of 10 gives carKMH 66, and the label below shows twice that, 132. The label is
    // rewritten only on every 30th game frame.
    if (mm) mm->carKMH = rut::Mathf::truncToInt(speed * 6.6f);
    if (rut::Time::gameFrameCount() % 30 == 0 && mm)
        if (UIManager* ui = UIManager::Instance.get(); ui && ui->kmhText)
            ui->kmhText->setText(std::to_string(mm->carKMH * 2));
    if (carpismaDelay > 0) carpismaDelay -= dt;
    // Handled before the returns below, so the engine note also stops once the run is over.
    if (carController.get() == this) {
        if (isGameCompleted || (mm && mm->finish))
            SoundMngr::StopLoop("engine");
        else
            SoundMngr::Engine(mm ? mm->carKMH : 0, isMoving);
    }
    if (mm && mm->finish) return;
    // The inputs are cleared on every step, so a steering event that arrives after the end has no
    // lasting effect.
    if (isGameCompleted) {
        if (t) {
            t->horizontalInput = 0;
            t->verticalInput = 0;
        }
        return;
    }
    if (mm) mm->GameTime += dt;
    if (!t) return;

    auto rearWheelBody = [&](size_t i) -> Rigidbody* {
        rut::HingeJoint* j = rigPart(t->wheelJoints, i);
        return j ? j->getComponent<Rigidbody>() : nullptr;
    };
    Rigidbody* wheel0 = rigPart(t->wheels, 0);
    if (isMoving) {
        // Wheel 0 stands for all wheels in this test, so wheel drag must be changed on all of them
        // together. With full grip the drag goes to 0, which releases wheels locked by StopCar()
        // or by lifting off the gas.
        if ((wheel0 && wheel0->angularDrag() != 0) || yavaslama < 1) {
            float drag = yavaslama < 1 ? (isSlowly ? 354555.0f : 154555.0f) : 0.0f;
            for (auto& w : t->wheels)
                if (w) w->setAngularDrag(drag);
        }
        // gasTimer is the position on the gas curve: it takes 4 s of gas to go from 0 to 1 and
        // 1.25 s without gas to fall back. Without a manager the full 600 applies at once.
        float curve = mm ? mm->carGasCurve.evaluate(gasTimer) : 1.0f;
        maxAng = 600.0f * rut::Mathf::clamp01(curve);
        if (gasTimer < 1) gasTimer += 0.25f * dt;
        if (mm) mm->SetFuelTime();
        for (size_t i : {2u, 3u})
            if (Rigidbody* b = rearWheelBody(i)) b->setConstraints(RigidbodyConstraints::None);
    } else {
        if (gasTimer > 0) gasTimer -= 0.8f * dt;
        // Fades maxAng by a share dt of itself each step instead of dropping it to 0; the cap at 1
        // keeps a long step from overshooting.
        maxAng += (0.0f - maxAng) * std::min(dt, 1.0f);
        if (wheel0 && wheel0->angularDrag() != kLockedWheelDrag)
            for (auto& w : t->wheels)
                if (w) w->setAngularDrag(kLockedWheelDrag);
        // Without gas the wheel bodies at joints 2 and 3 may not turn about X; the gas branch
        // lifts this again.
        for (size_t i : {2u, 3u})
            if (Rigidbody* b = rearWheelBody(i)) b->setConstraints(RigidbodyConstraints::FreezeRotationX);
        stackTimer = 0;
    }
    // During a slide yavaslama is 0.11 or 0.19, so a maxAng of 600 comes down to 66 or 114.
    t->torque = yavaslama * maxAng;
    t->angularSpeed = 540;
    // Several physics steps can run within one frame while the key still reads as just pressed;
    // the remembered frame allows a single reload.
    if (rut::Input::debugKeys() && rut::Input::getKeyDown(rut::Key::R) &&
        reloadFrame_ != rut::Time::frameCount()) {
        reloadFrame_ = rut::Time::frameCount();
        rut::Engine::current().loadScene(rut::Engine::current().activeScene().buildIndex());
    }
    if (isMoving) {
        t->verticalInput = static_cast<float>(forward);
        if (maxAngIttirmeTimer > 0) {
            maxAngIttirmeTimer -= dt;
            maxAngIttirme = 1.6f;
        } else {
            maxAngIttirme = 0;
        }
        // More than 3 s of gas below speed 2 counts as stuck and holds maxAngIttirme at 1.6. The
        // timer is set to 3 again on each such step, so the value lasts until about 3 s of gas
        // after the truck gets moving.
        if (speed < 2) {
            stackTimer += dt;
            if (stackTimer > 3) maxAngIttirmeTimer = 3;
        } else {
            stackTimer = 0;
        }
    } else {
        t->verticalInput = 0;
    }
    if (kaymaTime > 0) {
        yavaslama = isSlowly ? 0.11f : 0.19f;
        kaymaOnce = false;
        kaymaTime -= 9.0f * dt;
    } else {
        // Grip returns at 6 a second: from 0.19 it takes about 0.135 s to reach 1. ekstraKaymaVal
        // is reset once per slide, on the first step after it ends.
        yavaslama = rut::Mathf::moveTowards(yavaslama, 1.0f, 6.0f * dt);
        if (!kaymaOnce) {
            kaymaOnce = true;
            ekstraKaymaVal = 0;
        }
    }
}
