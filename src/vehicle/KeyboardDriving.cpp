/*
 * Polls the keys each frame and passes them to the SteerNew beside it, which raises its own gas
 * and steering events. Gas is sent only when it changes, a turn on every frame a direction is
 * held.
 */
#include "vehicle/KeyboardDriving.h"

#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "ui/PauseMenu.h"
#include "vehicle/Gear.h"
#include "vehicle/SteerNew.h"

using rut::Input;
using rut::Key;

void KeyboardDriving::reflect(rut::TypeBuilder<KeyboardDriving>& t) {
    t.field("turnRate", &KeyboardDriving::turnRate);
}

void KeyboardDriving::onFrame() {
    auto* wheel = getComponent<SteerNew>();
    // Leaving before the keys are read keeps both flags, so a key released during a pause is
    // noticed afterwards.
    if (!wheel || PauseMenu::paused()) return;
    const bool gas = Input::getKey(Key::UpArrow) || Input::getKey(Key::W);
    if (gas != holding_) {
        holding_ = gas;
        wheel->keyHold(gas);
    }
    // Left and right together cancel to 0, which counts as letting go.
    const int dir = (Input::getKey(Key::RightArrow) || Input::getKey(Key::D) ? 1 : 0) -
                    (Input::getKey(Key::LeftArrow) || Input::getKey(Key::A) ? 1 : 0);
    if (dir != 0) {
        turning_ = true;
        wheel->keyTurnToward(static_cast<float>(dir) * wheel->maxAngle, turnRate);
    } else if (turning_) {
        turning_ = false;
        wheel->keyLetGo();
    }
    if (Input::getKeyDown(Key::G))
        if (Gear* gear = rut::Engine::current().findObjectOfType<Gear>(); gear && gear->isActiveAndEnabled())
            gear->OnClick();
}

// A wheel leaving the screen with a key held lets go of the gas.
void KeyboardDriving::onDisable() {
    if (holding_)
        if (auto* wheel = getComponent<SteerNew>()) wheel->keyHold(false);
    holding_ = false;
    turning_ = false;
}
