#pragma once
#include "platform/core/Color.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// A line whose tint pulses between two colours every 2 s while its texture scrolls along it.
class linee : public rut::Component {
    RUT_COMPONENT(linee)
public:
    rut::Ref<rut::MeshRenderer> rn;
    rut::Color startColor = rut::Color::white();
    rut::Color endColor = rut::Color::white();
    float fadeSpeed = 1;

    void onStart() override;
    void onFrame() override;
};
