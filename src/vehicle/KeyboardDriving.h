#pragma once
#include "platform/scene/Component.h"

// The desktop player's keys on the on-screen wheel beside it: Up or W held is the finger on the
// wheel (gas), no key the lifted finger (brake); Left/Right (A/D) turn the wheel toward its stop at
// a fixed rate, and it springs back on release; G switches the gear. The gamepad's D-pad arrives as
// the arrows and drives the same way. Nothing happens while the game is paused.
class KeyboardDriving : public rut::Component {
    RUT_COMPONENT(KeyboardDriving)
public:
    float turnRate = 300;  // degrees of wheel per second

    void onFrame() override;
    void onDisable() override;

private:
    bool holding_ = false;
    bool turning_ = false;
};
