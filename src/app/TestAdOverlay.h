#pragma once
#include <memory>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace rut {
class SandboxAdMediation;
}

// Draws the ad mediation stand-in's ads as UI over everything: the full-screen test ad `TestAd`
// with its `TestAdCountdown` and `TestAdCloseButton` (closing early earns no reward), and the
// banner strip `Banner`. Lives on a surviving object of its own, made by the app.
class TestAdOverlay : public rut::Component {
    RUT_COMPONENT(TestAdOverlay)
public:
    // Makes the overlay object and its controls for `sdk`.
    static TestAdOverlay& create(std::shared_ptr<rut::SandboxAdMediation> sdk);
    // Whether a full-screen test ad covers the screen now.
    static bool covering();
    // Whether the covering ad has run its length (only its close button is left to take).
    static bool finishedShowing();

    void onLateFrame() override;
    void onDestroy() override;

private:
    void build();
    void closeClicked();
    void placeBanner(bool shown);

    static inline rut::Ref<TestAdOverlay> instance_;
    std::shared_ptr<rut::SandboxAdMediation> sdk_;
    rut::Ref<rut::SceneObject> ad_, banner_;
    rut::Ref<rut::RectTransform> safe_;
    rut::Ref<rut::Text> countdown_, title_, note_, closeLabel_;
};
