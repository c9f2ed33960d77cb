#pragma once
#include "platform/fx/SpriteRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// The rival's floating name tag: shows the run's rival name and flag and turns about the vertical
// axis only to face the main camera.
class AINameTracker : public rut::Component {
    RUT_COMPONENT(AINameTracker)
public:
    rut::Ref<rut::TextMesh> myText;
    rut::Ref<rut::SpriteRenderer> myFlag;

    void onEnable() override;
    // Late, so the tag turns after the rival's animator has moved the car it rides on.
    void onLateFrame() override;
};
