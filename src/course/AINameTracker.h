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
    // Late, so the name drawn at the run's start is there; the tag shows only while the run goes
    // on, never over an end panel. Late, so the tag turns after the rival's animator has moved the car it
    // rides on.
    void onLateFrame() override;

private:
    void copyDrawn();
    void showParts(bool on);
    bool shown_ = true;
    bool copiedInRun_ = false;  // the name of the run in progress is on the tag
};
