#include "ui/SteerHint.h"

#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"
#include "platform/tween/Tween.h"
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
    startRoutine(pulse());
}

void SteerHint::onDisable() { SteerNew::OnGas.remove(this, &SteerHint::OnGas); }

void SteerHint::OnGas(bool gas) {
    if (!gas) return;
    rut::Prefs::setInt(kShownKey, 1);
    object().setActive(false);
}

rut::Routine SteerHint::pulse() {
    // A slow breathing scale draws the eye without hiding the wheel.
    rut::Tween::scale(transform(), 1.08f, 0.6f).setEase(rut::Ease::InOutSine).setLoops(-1, rut::LoopType::Yoyo);
    co_return;
}
