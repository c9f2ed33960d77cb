/*
 * Turns a UI element by following the pointer around its centre, and sends the angle and the gas
 * state out through two static events. onStart puts a SteeringEvents relay on the element, and the
 * relay hands its pointer events to the Steering. A press must come before a drag, because it sets
 * the centre and the starting angle from which drags add up wheelAngle. onFrame then springs a
 * released wheel back, rotates the element and reports the angle. TouchController works apart from
 * this and just records a touch.
 */
#include "vehicle/Steering.h"

#include <cmath>

#include "game/Level.h"
#include "game/MainManager.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Canvas.h"
#include "ui/UIManager.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/MonsterTruckController.h"
#include "vehicle/SteerNew.h"

void Steering::reflect(rut::TypeBuilder<Steering>& t) {
    t.field("UI_Element", &Steering::UI_Element)
        .field("maximumSteeringAngle", &Steering::maximumSteeringAngle)
        .field("wheelReleasedSpeed", &Steering::wheelReleasedSpeed);
}

void Steering::onStart() {
    if (!UI_Element) return;
    rectT = rut::Ref<rut::RectTransform>(UI_Element->getComponent<rut::RectTransform>());
    rut::SceneObject& o = UI_Element->object();
    // A relay already on the element is reused and pointed at this wheel, so an event is not
    // forwarded twice.
    auto* relay = o.getComponent<SteeringEvents>();
    if (!relay) relay = &o.addComponent<SteeringEvents>();
    relay->target = rut::Ref<Steering>(this);
}

void Steering::PressEvent(const rut::PointerEvent& e) {
    wheelBeingHeld = true;
    if (rectT) {
        rut::Rect r = rectT->worldRect();
        if (rut::Canvas* c = rut::canvasOf(rectT->object()))
            centerPoint =
                toScreenUp(c->toScreen({r.x + r.width * rectT->pivot.x, r.y + r.height * rectT->pivot.y}));
    }
    // Taking the angle under the finger as the start means that the wheel does not jump to the
    // finger; just later movement turns it.
    wheelPrevAngle = SteerNew::pointerAngle(toScreenUp(e.position), centerPoint);
    OnGas.invoke(true);
    if (!firstTouch) {
        firstTouch = true;
        MainManager* mm = MainManager::instance.get();
        if (mm)
            if (Carcontroller* car = mm->carManager()->myCar.get())
                if (car->truck && car->truck->rb)
                    car->truck->rb->setConstraints(rut::RigidbodyConstraints::None);
        if (UIManager* ui = UIManager::Instance.get()) ui->OnGameStarted();
        rut::Log::error("555");
        if (mm && mm->currentLevel) mm->currentLevel->OnLevelStarted();
    }
}

void Steering::DragEvent(const rut::PointerEvent& e) {
    rut::Vector2 p = toScreenUp(e.position);
    float b = SteerNew::pointerAngle(p, centerPoint);
    // Within 50 pixels of the centre a tiny movement swings the angle widely, so the wheel holds
    // still there. wheelPrevAngle still follows the finger, which avoids a jump on leaving that
    // zone.
    if (rut::Vector2::distance(p, centerPoint) > 50.0f) {
        float d = b - wheelPrevAngle;
        // The pointer angle is unsigned, so a clockwise turn raises it right of the centre and
        // lowers it on the left. Going from 30 to 40 on the right and from 40 to 30 on the left
        // both add 10.
        if (p.x > centerPoint.x)
            wheelAngle += d;
        else
            wheelAngle -= d;
    }
    wheelAngle = rut::Mathf::clamp(wheelAngle, -maximumSteeringAngle, maximumSteeringAngle);
    wheelPrevAngle = b;
}

void Steering::ReleaseEvent(const rut::PointerEvent& e) {
    // The release point counts as a last drag, before the wheel is marked as let go.
    DragEvent(e);
    wheelBeingHeld = false;
    OnGas.invoke(false);
}

void Steering::onFrame() {
    if (!wheelBeingHeld && wheelAngle != 0) {
        // At 500 degrees per second a 0.02 s frame takes off 10 degrees; a wheel at 8 degrees
        // lands on exactly 0, which ends the springing.
        float s = wheelReleasedSpeed * rut::Time::deltaTime();
        if (std::fabs(s) > std::fabs(wheelAngle))
            wheelAngle = 0;
        else
            wheelAngle = rut::Mathf::moveTowards(wheelAngle, 0.0f, s);
    }
    if (rectT) rectT->transform().setLocalRotation(rut::Quaternion::euler(0, 0, -wheelAngle));
    OnSteer.invoke(wheelAngle);
}

void SteeringEvents::reflect(rut::TypeBuilder<SteeringEvents>& t) {
    t.field("target", &SteeringEvents::target);
}
void SteeringEvents::onPointerDown(const rut::PointerEvent& e) {
    if (target) target->PressEvent(e);
}
void SteeringEvents::onDrag(const rut::PointerEvent& e) {
    if (target) target->DragEvent(e);
}
void SteeringEvents::onPointerUp(const rut::PointerEvent& e) {
    if (target) target->ReleaseEvent(e);
}

void TouchController::reflect(rut::TypeBuilder<TouchController>&) {}
void TouchController::onCreate() { tch = rut::Ref<TouchController>(this); }
void TouchController::onPointerDown(const rut::PointerEvent& e) {
    isPressing = true;
    firstPoint = currentPoint = oldPos = toScreenUp(e.position);
}
void TouchController::onDrag(const rut::PointerEvent& e) {
    currentPoint = toScreenUp(e.position);
    // A hundred pixels to the left of the first point gives 1, and movement to the right gives
    // negative values; the result is not clamped.
    direksiyonVal = (firstPoint.x - currentPoint.x) / 100.0f;
}
void TouchController::onPointerUp(const rut::PointerEvent&) { isPressing = false; }
