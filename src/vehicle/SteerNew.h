#pragma once
#include "platform/core/Event.h"
#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/RectTransform.h"

// The on-screen steering wheel, which is also the gas pedal: touching it holds the gas, turning
// the finger around its centre turns it, and on release it springs back to straight.
class SteerNew : public rut::Component, public rut::PointerHandler {
    RUT_COMPONENT(SteerNew)
public:
    float maxAngle = 120;
    float releaseSpeed = 650;
    static inline float steeringInput = 0;
    static inline rut::Event<float> OnSteer;
    static inline rut::Event<bool> OnGas;
    bool firstTouch = false;
    rut::Ref<rut::RectTransform> wheel;
    float wheelAngle = 0;
    float wheelPrevAngle = 0;
    rut::Vector2 centerPoint;

    void onStart() override;
    void onPointerDown(const rut::PointerEvent& e) override;
    void onDrag(const rut::PointerEvent& e) override;
    void onPointerUp(const rut::PointerEvent& e) override;

    // The keyboard's hand on the wheel: holding or lifting it as a finger would (gas and brake),
    // and turning it toward an angle at a rate in degrees per second; a wheel let go springs back.
    void keyHold(bool held);
    void keyTurnToward(float angle, float degreesPerSecond);
    void keyLetGo();

    // The unsigned angle in degrees between screen-up and p - centre (screen pixels, y up).
    static float pointerAngle(const rut::Vector2& p, const rut::Vector2& center);
    // The wheel's centre in screen pixels, y up.
    rut::Vector2 wheelScreenCenter() const;

private:
    void dragTo(const rut::Vector2& p);
    void applyAngle();
    rut::Routine springBack();
    void firstHold();
    rut::RoutineId springing_;
};

// Converts a window pixel (origin top left) to the screen convention of the wheel (y up).
rut::Vector2 toScreenUp(const rut::Vector2& windowPixel);
