#pragma once
#include "platform/scene/Component.h"

// A panel that pops in when shown: it grows from a little under its size to a touch over and
// settles, in a quarter of a second of real time (end screens open while the game's time runs on).
class PopIn : public rut::Component {
    RUT_COMPONENT(PopIn)
public:
    float duration = 0.25f;
    float from = 0.85f;

    void onEnable() override;
    void onFrame() override;

private:
    float t_ = 0;
};
