#pragma once
#include <optional>

#include "platform/fx/SpriteRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/RectTransform.h"

namespace rut {
class Camera;
}

// The rival's floating name tag: shows the run's rival name and flag, turns about the vertical
// axis only to face the main camera, and slides across the view to stay on the screen and clear of
// the controls, where above the rival it would be cut at an edge or sit over a button.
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

    // The tag's extent about its anchor, in metres: the name below it, the flag above.
    static constexpr float kHalfWidth = 1.3f, kAbove = 1.15f, kBelow = 0.45f;
    static constexpr float kMargin = 8;  // pixels kept from the screen's edges and the controls

    // Where the tag was last drawn, in window pixels (x, y from the top left, width, height).
    const std::optional<rut::Rect>& screenBox() const { return screenBox_; }

private:
    void copyDrawn();
    void showParts(bool on);
    bool shown_ = true;
    bool copiedInRun_ = false;  // the name of the run in progress is on the tag
    std::optional<rut::Vector3> restLocal_;
    std::optional<rut::Rect> screenBox_;
    void keepInView(const rut::Camera& cam);
};
