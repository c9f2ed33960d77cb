#pragma once
#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"

// A market list button: browses its car in the market.
class CarBuyButton : public rut::Component {
    RUT_COMPONENT(CarBuyButton)
public:
    rut::Ref<rut::Image> img;
    int32_t index = 0;  // the catalogue car this button stands for

    void onStart() override;
};
