#pragma once
#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"

// A wheel shop button: views its wheel.
class WheelSelectButton : public rut::Component {
    RUT_COMPONENT(WheelSelectButton)
public:
    rut::Ref<rut::Image> img;
    int32_t index = 0;  // the catalogue wheel this button stands for

    void onCreate() override;
};
