#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Graphic.h"

// A label that always shows the stored coin balance.
class CoinUpdater : public rut::Component {
    RUT_COMPONENT(CoinUpdater)
public:
    rut::Ref<rut::Text> txt;
    bool enb = false;

    void onStart() override;
    void onEnable() override { enb = true; }
    void onDisable() override { enb = false; }
    void onFrame() override;
};
