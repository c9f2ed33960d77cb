#pragma once
#include "platform/scene/Component.h"

// Slippery ground: the car slides for a moment on each entry.
class KayganArea : public rut::Component {
    RUT_COMPONENT(KayganArea)
public:
    bool isDesert = false;

    void onTriggerEnter(rut::Collider& other) override;
};
