/*
 * Plays vibration pulses, single or repeating, and drives the settings button that turns them on
 * and off. The repeating pulse is a chain of routines on a hidden host object: a link pulses,
 * waits and starts the next, with `hptcrtn` naming the latest. The stored setting is the shared
 * state between the pulses and the button.
 */
#include "ui/HapticMngr.h"

#include "game/PrefManager.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/sdk/Haptics.h"

namespace {
// Every pulse the game plays is the medium-impact preset; the setting is read at each pulse, so
// the toggle acts at once.
void pulse() {
    if (PrefManager::HAPTIC() != 0) rut::Haptics::play(rut::Haptics::Pattern::MediumImpact);
}
}  // namespace

void MyStaticMB::reflect(rut::TypeBuilder<MyStaticMB>&) {}

void HapticMngr::HapticLight() { pulse(); }
void HapticMngr::HapticMedium() { pulse(); }
void HapticMngr::HapticHeavy() { pulse(); }

void HapticMngr::RegularHaptic(float time) {
    // The host is made on first use, and again if the reference has become empty.
    if (!_myStaticObjectForHaptic) {
        auto& o = rut::SceneObject::create("HapticStaticObject");
        _myStaticObjectForHaptic = rut::Ref<MyStaticMB>(&o.addComponent<MyStaticMB>());
    }
    hptcrtn = _myStaticObjectForHaptic->startRoutine(recursiveHaptic(time));
}

rut::Routine HapticMngr::recursiveHaptic(float time) {
    HapticMedium();
    co_await rut::seconds(time);
    if (MyStaticMB* host = _myStaticObjectForHaptic.get())
        hptcrtn = host->startRoutine(recursiveHaptic(time));
}

void HapticMngr::StopRegularHaptic() {
    if (!hptcrtn) return;
    if (MyStaticMB* host = _myStaticObjectForHaptic.get()) host->stopRoutine(hptcrtn);
    hptcrtn = {};
}

void SettingsUI::reflect(rut::TypeBuilder<SettingsUI>& t) {
    t.field("hapticButton", &SettingsUI::hapticButton)
        .method("HapticButtonClicked", &SettingsUI::HapticButtonClicked);
}

void SettingsUI::onEnable() { refresh(); }

void SettingsUI::refresh() {
    if (!hapticButton) return;
    // The look is taken from the stored setting, with no copy kept here, so it is right again
    // whenever the panel is enabled.
    bool on = PrefManager::HAPTIC() == 1;
    rut::Transform& b = hapticButton->transform();
    if (auto* off = b.getChild(0)) off->object().setActive(!on);
    if (auto* onLook = b.getChild(1)) onLook->object().setActive(on);
}

void SettingsUI::HapticButtonClicked() {
    // Stored before the refresh, which reads the setting back.
    PrefManager::setHAPTIC(PrefManager::HAPTIC() == 0 ? 1 : 0);
    refresh();
}
