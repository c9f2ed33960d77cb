#include "vehicle/MenuCamera.h"

#include "garage/MarketController.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "vehicle/SteerNew.h"

void MenuCamera::reflect(rut::TypeBuilder<MenuCamera>& t) {
    t.field("rotationSpeed", &MenuCamera::rotationSpeed);
}

void MenuCamera::onFrame() {
    // Where the garage stands, its showroom drag turns the rig; a second turn here would double it.
    if (MarketController::instance) {
        held_ = false;
        return;
    }
    bool pressed = false;
    for (const rut::PointerInput& e : rut::Input::framePointers()) {
        if (e.id != 0) continue;  // the primary pointer only
        // y up, so that dragging upward lowers the pitch.
        pointer_ = toScreenUp(e.position);
        if (e.kind == rut::PointerInput::Kind::Down) {
            held_ = pressed = true;
            dragOrigin = {pointer_.x, pointer_.y, 0};
            currentEulerAngles = transform().eulerAngles();
        } else if (e.kind == rut::PointerInput::Kind::Up) {
            held_ = false;
        }
    }
    if (!held_ && !pressed) return;
    const float dt = rut::Time::deltaTime();
    currentEulerAngles.x = rut::Mathf::clamp(
        currentEulerAngles.x - rotationSpeed * (pointer_.y - dragOrigin.y) * dt, 0.0f, 40.0f);
    currentEulerAngles.y = currentEulerAngles.y + (pointer_.x - dragOrigin.x) * rotationSpeed * dt;
    transform().setEulerAngles(currentEulerAngles);
}
