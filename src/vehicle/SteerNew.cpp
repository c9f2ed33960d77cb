/*
 * Turns pointer drags and keys into one clamped wheelAngle, shown as the wheel's rotation and sent
 * out through OnSteer. A press must come before a drag, because it records the centre and the
 * starting angle that the drag is measured from. Release applies the last position, starts the
 * spring back and ends the gas.
 */
#include "vehicle/SteerNew.h"

#include <cmath>

#include "game/MainManager.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Canvas.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/MonsterTruckController.h"

using rut::Vector2;

// Flips y to point up: on a screen 1080 high, y 100 becomes 980.
Vector2 toScreenUp(const Vector2& px) { return {px.x, static_cast<float>(rut::Screen::height()) - px.y}; }

void SteerNew::reflect(rut::TypeBuilder<SteerNew>& t) {
    t.field("maxAngle", &SteerNew::maxAngle).field("releaseSpeed", &SteerNew::releaseSpeed);
}

void SteerNew::onStart() { wheel = rut::Ref<rut::RectTransform>(getComponent<rut::RectTransform>()); }

// Gives the unsigned angle from straight up, 0 to 180 degrees, so left and right look alike and
// dragTo must work out the side. A point on the centre gives 0 instead of a division by zero.
float SteerNew::pointerAngle(const Vector2& p, const Vector2& center) {
    Vector2 v = p - center;
    Vector2 up{0, 1};
    float lengths = v.magnitude() * up.magnitude();
    if (lengths < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos returns NaN.
    float c = rut::Mathf::clamp(Vector2::dot(v, up) / lengths, -1.0f, 1.0f);
    return std::acos(c) * 57.29578f;
}

Vector2 SteerNew::wheelScreenCenter() const {
    auto* rt = getComponent<rut::RectTransform>();
    rut::Canvas* canvas = rut::canvasOf(object());
    if (!rt || !canvas) return {};
    rut::Rect r = rt->worldRect();
    Vector2 pivot{r.x + r.width * rt->pivot.x, r.y + r.height * rt->pivot.y};
    return toScreenUp(canvas->toScreen(pivot));
}

void SteerNew::onPointerDown(const rut::PointerEvent& e) {
    Vector2 p = toScreenUp(e.position);
    centerPoint = wheelScreenCenter();
    wheelPrevAngle = pointerAngle(p, centerPoint);
    OnGas.invoke(true);
    firstHold();
}

void SteerNew::firstHold() {
    // Only the first press frees the truck's body; later ones leave its constraints alone.
    if (firstTouch) return;
    firstTouch = true;
    if (MainManager* mm = MainManager::instance.get())
        if (Carcontroller* car = mm->carManager()->myCar.get())
            if (car->truck && car->truck->rb) car->truck->rb->setConstraints(rut::RigidbodyConstraints::None);
}

void SteerNew::keyHold(bool held) {
    OnGas.invoke(held);
    if (held) firstHold();
}

void SteerNew::keyTurnToward(float angle, float degreesPerSecond) {
    // A spring back still running would pull against the key.
    if (springing_) {
        stopRoutine(springing_);
        springing_ = {};
    }
    wheelAngle = rut::Mathf::clamp(
        rut::Mathf::moveTowards(wheelAngle, angle, degreesPerSecond * rut::Time::deltaTime()), -maxAngle,
        maxAngle);
    applyAngle();
}

void SteerNew::keyLetGo() {
    if (wheelAngle != 0) springing_ = startRoutine(springBack());
}

void SteerNew::dragTo(const Vector2& p) {
    float b = pointerAngle(p, centerPoint);
    Vector2 d = p - centerPoint;
    // Within 20 units of the centre (400 is 20 squared) tiny movements swing the angle widely, so
    // they do not turn the wheel. wheelPrevAngle still follows, which avoids a jump on leaving
    // that zone.
    if (d.sqrMagnitude() >= 400.0f) {
        float delta = b - wheelPrevAngle;
        // Clockwise motion raises the angle on the right and lowers it on the left: 30 to 40 on
        // the right and 40 to 30 on the left both add 10.
        if (p.x > centerPoint.x)
            wheelAngle += delta;
        else
            wheelAngle -= delta;
    }
    wheelAngle = rut::Mathf::clamp(wheelAngle, -maxAngle, maxAngle);
    wheelPrevAngle = b;
    applyAngle();
}

void SteerNew::applyAngle() {
    transform().setLocalRotation(rut::Quaternion::euler(0, 0, -wheelAngle));
    steeringInput = maxAngle != 0 ? wheelAngle / maxAngle : 0.0f;
    // Listeners get -35 to 35, so a wheel turned half way to its stop sends 17.5.
    OnSteer.invoke(steeringInput * 35.0f);
}

void SteerNew::onDrag(const rut::PointerEvent& e) { dragTo(toScreenUp(e.position)); }

void SteerNew::onPointerUp(const rut::PointerEvent& e) {
    dragTo(toScreenUp(e.position));
    springing_ = startRoutine(springBack());
    OnGas.invoke(false);
}

rut::Routine SteerNew::springBack() {
    while (wheelAngle != 0) {
        float s = releaseSpeed * rut::Time::deltaTime();
        if (std::fabs(s) > std::fabs(wheelAngle))
            wheelAngle = 0;
        else
            wheelAngle = rut::Mathf::moveTowards(wheelAngle, 0.0f, s);
        // Applied at 0 too, so listeners hear the centred value before the routine ends.
        applyAngle();
        if (wheelAngle == 0) break;
        co_await rut::nextFrame();
    }
}
