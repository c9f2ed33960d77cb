#pragma once
#include "platform/core/Event.h"
#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/RectTransform.h"

// An older steering wheel: it turns another element, springs back every frame while released, and
// its first press also starts the level. Nothing listens to its events.
class Steering : public rut::Component {
    RUT_COMPONENT(Steering)
public:
    rut::Ref<rut::Graphic> UI_Element;
    rut::Ref<rut::RectTransform> rectT;
    rut::Vector2 centerPoint;
    float maximumSteeringAngle = 200;
    float wheelReleasedSpeed = 500;
    float wheelAngle = 0;
    float wheelPrevAngle = 0;
    bool wheelBeingHeld = false;
    static inline rut::Event<float> OnSteer;
    static inline rut::Event<bool> OnGas;
    bool firstTouch = false;

    float GetClampedValue() const { return wheelAngle / maximumSteeringAngle; }
    float GetAngle() const { return wheelAngle; }
    void PressEvent(const rut::PointerEvent& e);
    void DragEvent(const rut::PointerEvent& e);
    void ReleaseEvent(const rut::PointerEvent& e);

    void onStart() override;
    void onFrame() override;
};

// Forwards the pointer events of the element a Steering turns, as its event triggers.
class SteeringEvents : public rut::Component, public rut::PointerHandler {
    RUT_COMPONENT(SteeringEvents)
public:
    rut::Ref<Steering> target;
    void onPointerDown(const rut::PointerEvent& e) override;
    void onDrag(const rut::PointerEvent& e) override;
    void onPointerUp(const rut::PointerEvent& e) override;
};

// A touch tracker; nothing reads its values.
class TouchController : public rut::Component, public rut::PointerHandler {
    RUT_COMPONENT(TouchController)
public:
    static inline rut::Ref<TouchController> tch;
    rut::Vector2 firstPoint, currentPoint;
    bool isPressing = false;
    float direksiyonVal = 0;
    bool firstTouch = false;
    float distUI = 0;
    rut::Vector2 oldPos;

    void onCreate() override;
    void onPointerDown(const rut::PointerEvent& e) override;
    void onDrag(const rut::PointerEvent& e) override;
    void onPointerUp(const rut::PointerEvent& e) override;
    void OpenMarketPanelDelay() {}
};
