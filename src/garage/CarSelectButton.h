#pragma once
#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"

// A menu list button: makes its car the car in use.
class CarSelectButton : public rut::Component {
    RUT_COMPONENT(CarSelectButton)
public:
    rut::Ref<rut::Image> img;
    int32_t index = 0;  // the catalogue car this button stands for

    void onCreate() override;
};
