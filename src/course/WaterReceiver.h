#pragma once
#include "platform/core/Vector3.h"

// What a water volume asks of a wheel's tyre effects. The component registered as "WheelSkid"
// implements it, so the course needs no vehicle header to make a wheel splash.
struct WaterReceiver {
    virtual ~WaterReceiver() = default;
    virtual void WaterEffect(const rut::Vector3& position) = 0;
};
