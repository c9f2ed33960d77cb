#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Graphic.h"

// Shows the stored coin balance on its text, counting up (or down) to a new balance over about
// a second rather than jumping, so a reward is seen arriving.
class CoinBalanceText : public rut::Component {
    RUT_COMPONENT(CoinBalanceText)
public:
    rut::Ref<rut::Text> text;
    float countSeconds = 1.0f;

    void onEnable() override;
    void onFrame() override;

private:
    float shown_ = 0;
    float rate_ = 0;
    void show();
};
