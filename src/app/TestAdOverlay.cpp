/*
 * Mirrors the state of the ad mediation object into a fixed set of UI objects. create makes them
 * once, hidden, and onLateFrame then copies the mediation's current state into their visibility,
 * texts and layout. The close button is the way back: it calls closeShowing and refreshes the view
 * at once. The static queries read the overlay through instance_, so they answer false when there
 * is none. While a banner is visible, its height is also reported to Screen, which keeps that
 * strip reserved.
 */
#include "app/TestAdOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdk/SandboxAdMediation.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RectTransform.h"

using rut::Vector2;

namespace {

// Above every screen of the game.
constexpr int kSortingOrder = 1000;
// The banner strip's height on the reference canvas.
constexpr float kBannerUnits = 150;

// Adds the RectTransform, so call it once for a fresh object. Where the anchors differ on an axis,
// size is added to the stretched span: anchors {0, 0} to {1, 1} with zero pos and size fill the
// parent.
rut::RectTransform& rect(rut::SceneObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                         Vector2 size) {
    auto& rt = o.addComponent<rut::RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return rt;
}

// Makes a child object for the text and returns the Text itself, so callers can keep a Ref to it
// or change the white default colour.
rut::Text& label(rut::SceneObject& parent, const char* name, const std::string& text, float size,
                 Vector2 amin, Vector2 amax, Vector2 pos, Vector2 box) {
    auto& o = rut::SceneObject::create(name, &parent.transform());
    rect(o, amin, amax, pos, box);
    auto& t = o.addComponent<rut::Text>();
    t.text = text;
    t.fontSize = size;
    t.color = rut::Color(1, 1, 1, 1);
    return t;
}

}  // namespace

void TestAdOverlay::reflect(rut::TypeBuilder<TestAdOverlay>&) {}

TestAdOverlay& TestAdOverlay::create(std::shared_ptr<rut::SandboxAdMediation> sdk) {
    auto& root = rut::SceneObject::create("TestAdCanvas");
    root.markSurviveLoads();
    auto& canvas = root.addComponent<rut::Canvas>();
    canvas.sortingOrder = kSortingOrder;
    // The ad covers the whole window; the banner places itself inside the safe area.
    canvas.safeArea = false;
    root.addComponent<rut::RectTransform>();
    auto& overlay = root.addComponent<TestAdOverlay>();
    // Set before build and before the overlay is published in instance_, so nothing reaches a
    // half-made overlay through the static queries.
    overlay.sdk_ = std::move(sdk);
    overlay.build();
    instance_ = rut::Ref<TestAdOverlay>(&overlay);
    return overlay;
}

// Reads the ad object's active flag, which onLateFrame sets, so a newly started ad counts as
// covering from the next late frame on.
bool TestAdOverlay::covering() {
    TestAdOverlay* o = instance_.get();
    return o && o->ad_ && o->ad_->activeSelf();
}

bool TestAdOverlay::finishedShowing() {
    TestAdOverlay* o = instance_.get();
    // covering comes first because it also proves that o is not null.
    return covering() && o->sdk_ && o->sdk_->showing().finished;
}

void TestAdOverlay::onDestroy() {
    // If another overlay has been created since, instance_ refers to that one and must stay.
    if (instance_.get() == this) instance_.reset();
    // The reservation lives in Screen, not in this object, so it would outlast the overlay; height
    // 0 gives the strip back.
    rut::Screen::setReservedStrip(false, 0);
}

// Builds two separate trees under the canvas, the full-screen ad and the banner, so either can
// show without the other. The Refs kept here are what onLateFrame writes to.
void TestAdOverlay::build() {
    auto& ad = rut::SceneObject::create("TestAd", &transform());
    rect(ad, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    // Opaque and modal: the game underneath gets no touches while the ad runs.
    ad.addComponent<rut::Image>().color = rut::Color(0.08f, 0.09f, 0.14f, 1);
    ad.addComponent<rut::ModalPanel>();
    title_ = rut::Ref<rut::Text>(
        &label(ad, "TestAdTitle", "Test ad", 96, {0, 0.5f}, {1, 0.5f}, {0, 120}, {0, 300}));
    note_ = rut::Ref<rut::Text>(&label(ad, "TestAdNote", "Sandbox ad: nothing is sent anywhere", 44,
                                       {0, 0.5f}, {1, 0.5f}, {0, -80}, {-80, 200}));
    note_->color = rut::Color(0.75f, 0.78f, 0.85f, 1);

    // The ad's controls keep inside the safe area; its backdrop covers the whole window.
    auto& safe = rut::SceneObject::create("TestAdSafeArea", &ad.transform());
    // Starts out filling the ad; onLateFrame insets it while an ad is active, and the countdown
    // and close button move with it as its children.
    rect(safe, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    safe_ = rut::Ref<rut::RectTransform>(safe.getComponent<rut::RectTransform>());
    auto& badge = rut::SceneObject::create("TestAdCountdown", &safe.transform());
    rect(badge, {1, 1}, {1, 1}, {-110, -110}, {150, 150});
    badge.addComponent<rut::Image>().color = rut::Color(0.25f, 0.27f, 0.35f, 1);
    auto& num = badge.addComponent<rut::Text>();
    num.fontSize = 64;
    num.color = rut::Color(1, 1, 1, 1);
    countdown_ = rut::Ref<rut::Text>(&num);

    auto& close = rut::SceneObject::create("TestAdCloseButton", &safe.transform());
    rect(close, {0, 1}, {0, 1}, {140, -110}, {220, 130});
    close.addComponent<rut::Image>().color = rut::Color(0.85f, 0.25f, 0.22f, 1);
    auto& button = close.addComponent<rut::Button>();
    // The listener holds a Ref instead of a raw this, and checks it on the click in case the
    // overlay is gone by then.
    rut::Ref<TestAdOverlay> self(this);
    button.onClick.addListener([self](const std::string&) {
        if (TestAdOverlay* o = self.get()) o->closeClicked();
    });
    closeLabel_ =
        rut::Ref<rut::Text>(&label(close, "TestAdCloseLabel", "Close", 52, {0, 0}, {1, 1}, {0, 0}, {0, 0}));

    auto& strip = rut::SceneObject::create("Banner", &transform());
    rect(strip, {0, 0}, {1, 0}, {0, 0}, {0, kBannerUnits});
    // A raycast target: a tap on the banner stays on it.
    strip.addComponent<rut::Image>().color = rut::Color(0.96f, 0.8f, 0.2f, 1);
    label(strip, "BannerText", "Test banner", 52, {0, 0}, {1, 1}, {0, 0}, {0, 0}).color =
        rut::Color(0.1f, 0.1f, 0.1f, 1);

    ad_ = rut::Ref<rut::SceneObject>(&ad);
    banner_ = rut::Ref<rut::SceneObject>(&strip);
    // Hidden only after the children exist. Both stay off until onLateFrame finds something to
    // show.
    ad.setActive(false);
    strip.setActive(false);
}

void TestAdOverlay::closeClicked() {
    if (sdk_) sdk_->closeShowing();
    // Refreshes now instead of waiting for the next late frame, so covering follows the new state
    // as soon as the click is handled.
    onLateFrame();
}

void TestAdOverlay::onLateFrame() {
    if (!sdk_ || !ad_ || !banner_) return;
    const rut::ShowingAd& s = sdk_->showing();
    // Compared first, so setActive is called on a change and not on every frame.
    if (ad_->activeSelf() != s.active) ad_->setActive(s.active);
    if (s.active) {
        if (title_) title_->text = s.rewarded ? "Rewarded test ad" : "Test ad";
        if (note_)
            note_->text = !s.rewarded ? "Sandbox ad: nothing is sent anywhere"
                          : s.earned  ? "Reward earned"
                                      : "Watch to the end for the reward<br>Skipping earns nothing";
        const double left = sdk_->showingRemaining();
        if (countdown_)
            countdown_->text = s.finished ? "0" : std::to_string(static_cast<int>(std::ceil(left)));
        // "Skip" marks the one case where closing loses something: a rewarded ad that has not
        // finished.
        if (closeLabel_) closeLabel_->text = s.finished ? "Close" : (s.rewarded ? "Skip" : "Close");
    }
    if (s.active)
        if (auto* canvas = getComponent<rut::Canvas>(); canvas && safe_) {
            const float k = canvas->scaleFactor();
            const rut::ScreenInsets in = rut::Screen::safeArea();
            // Insets are window pixels, so dividing by the scale gives canvas units. With top 100,
            // bottom 40 and scale 2, the area moves by -15 and its height shrinks by 70; half the
            // difference of the insets re-centres it between them.
            safe_->anchoredPosition = {(in.left - in.right) * 0.5f / k, (in.bottom - in.top) * 0.5f / k};
            safe_->sizeDelta = {-(in.left + in.right) / k, -(in.top + in.bottom) / k};
        }
    const bool bannerOn = sdk_->bannerVisible();
    if (banner_->activeSelf() != bannerOn) banner_->setActive(bannerOn);
    // Called for a hidden banner too, because that call clears the reserved strip.
    placeBanner(bannerOn);
}

// While the banner shows it owns a strip of the window at its side, inside the safe area; the
// screens lay out clear of it.
void TestAdOverlay::placeBanner(bool shown) {
    using P = rut::BannerPosition;
    const P pos = sdk_->bannerPosition();
    const bool top = pos == P::TopLeft || pos == P::TopCenter || pos == P::TopRight;
    const float w = static_cast<float>(rut::Screen::width()), h = static_cast<float>(rut::Screen::height());
    // As tall as the reference canvas's strip would be in a window of this size.
    const float strip = kBannerUnits * std::min(w / 1080.0f, h / 1920.0f);
    // Set in window pixels and before the early return, so hiding the banner resets the height to
    // 0.
    rut::Screen::setReservedStrip(top, shown ? strip : 0.0f);
    if (!shown) return;
    auto* rt = banner_->getComponent<rut::RectTransform>();
    auto* canvas = getComponent<rut::Canvas>();
    if (!rt || !canvas) return;
    const float s = canvas->scaleFactor();
    const rut::ScreenInsets safe = rut::Screen::safeArea();
    // Anchors and pivot sit on the same edge, so the strip grows inward from it and changes side
    // when the position does.
    rt->anchorMin = {0, top ? 1.0f : 0.0f};
    rt->anchorMax = {1, top ? 1.0f : 0.0f};
    rt->pivot = {0.5f, top ? 1.0f : 0.0f};
    // Moves inward from the chosen edge: at scale 1.5 a top inset of 90 gives -60, and a bottom
    // inset of 30 gives 20.
    rt->anchoredPosition = {(safe.left - safe.right) * 0.5f / s, (top ? -safe.top : safe.bottom) / s};
    // The width is relative to the stretched anchors, hence negative insets, while the height is
    // absolute: 150 pixels at scale 1.5 are 100 units.
    rt->sizeDelta = {-(safe.left + safe.right) / s, strip / s};
}
