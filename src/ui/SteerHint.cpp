/*
 * Shows a pulsing hint until the gas is first pressed, then stores a flag so that later enables
 * hide it at once, before it joins the gas event.
 */
#include "ui/SteerHint.h"

#include <cmath>

#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"
#include "vehicle/SteerNew.h"

namespace {
constexpr const char* kShownKey = "steerHintShown";
}

void SteerHint::reflect(rut::TypeBuilder<SteerHint>&) {}

void SteerHint::onEnable() {
    if (rut::Prefs::getInt(kShownKey, 0) != 0) {
        object().setActive(false);
        return;
    }
    SteerNew::OnGas.add(this, &SteerHint::OnGas);
}

void SteerHint::onDisable() { SteerNew::OnGas.remove(this, &SteerHint::OnGas); }

void SteerHint::OnGas(bool gas) {
    // A release also raises the event; only a press counts as taking the hint.
    if (!gas) return;
    rut::Prefs::setInt(kShownKey, 1);
    object().setActive(false);
}

// A slow breathing scale draws the eye without hiding the wheel.
void SteerHint::onFrame() {
    // Swings between 0.95 and 1.05 about every 1.26 seconds of game time.
    const float k = 1.0f + 0.05f * std::sin(rut::Time::time() * 5.0f);
    transform().setLocalScale({k, k, 1});
}
