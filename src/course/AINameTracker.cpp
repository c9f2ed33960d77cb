/*
 * Keeps a rival's tag showing the current name and flag, facing the camera and inside the window.
 * Each late frame runs in a fixed order: the run state decides copying and visibility, the tag
 * returns to its rest place and turns, and keepInView then shifts it by pixels converted to
 * metres. The shift is worked out afresh each frame from the rest place, so nothing carries over
 * from the frame before. The resulting box is kept in screenBox_, which stays empty while the tag
 * is hidden or behind the camera.
 */
#include "course/AINameTracker.h"

#include "game/MainManager.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/fx/Camera.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The window rectangles of the buttons a player may tap now, leaving out those that take the
// whole screen (the tap to start).
std::vector<rut::Rect> controlRects() {
    std::vector<rut::Rect> out;
    const float sw = static_cast<float>(rut::Screen::width()), sh = static_cast<float>(rut::Screen::height());
    rut::Engine::current().forEachObject([&](rut::SceneObject& o) {
        if (!o.activeInHierarchy() || !o.getComponent<rut::Button>() || !rut::UISystem::isVisibleUI(o))
            return;
        const auto* rt = o.getComponent<rut::RectTransform>();
        const rut::Canvas* c = rt ? rut::canvasOf(o) : nullptr;
        if (!c) return;
        const rut::Rect r = rt->worldRect();
        // The rect's top edge is y + height in canvas space, while window pixels count downward
        // from the top, so this corner becomes the pixel rect's origin.
        const rut::Vector2 tl = c->toScreen({r.x, r.y + r.height});
        const float s = c->scaleFactor();
        const rut::Rect px{tl.x, tl.y, r.width * s, r.height * s};
        // At 540 by 960 the limit is 259200 square pixels, half the window.
        if (px.width * px.height < 0.5f * sw * sh) out.push_back(px);
    });
    return out;
}

// Strict comparisons: rects exactly the margin apart do not overlap, so a tag just moved clear of
// a control is not moved again.
bool overlaps(const rut::Rect& a, const rut::Rect& b, float margin) {
    return a.x < b.x + b.width + margin && b.x < a.x + a.width + margin && a.y < b.y + b.height + margin &&
           b.y < a.y + a.height + margin;
}

}  // namespace

void AINameTracker::reflect(rut::TypeBuilder<AINameTracker>& t) {
    t.field("myText", &AINameTracker::myText).field("myFlag", &AINameTracker::myFlag);
}

// Clearing the flag makes a tag enabled in mid-run copy again on its next late frame.
void AINameTracker::onEnable() {
    copyDrawn();
    copiedInRun_ = false;
}

void AINameTracker::copyDrawn() {
    const MainManager* mm = MainManager::instance.get();
    if (!mm) return;
    if (myText) myText->text = mm->currentAiName;
    if (myFlag) myFlag->sprite = mm->currentAiFlag;
}

// A part on the tag's own object is skipped, so the tag never switches off the object its
// onLateFrame runs on.
void AINameTracker::showParts(bool on) {
    if (myText && &myText->object() != &object()) myText->object().setActive(on);
    if (myFlag && &myFlag->object() != &object()) myFlag->object().setActive(on);
    shown_ = on;
}

void AINameTracker::onLateFrame() {
    // The tag is made with the rival's car, before the run draws its name: it takes the drawn one
    // when the run shows it, and hides once the run has ended.
    if (const MainManager* mm = MainManager::instance.get()) {
        const bool running = mm->gameStarted;
        // Copies once per run, before the parts are shown; the flag clears when the run stops, so
        // the next run copies its own rival.
        if (running && !copiedInRun_) {
            copyDrawn();
            copiedInRun_ = true;
        }
        if (!running) copiedInRun_ = false;
        if (running != shown_) showParts(running);
    }
    const rut::Camera* cam = rut::Camera::main();
    if (!cam) return;
    // The rest place is taken once, before any shift. Without restoring it each frame, yesterday's
    // shift would be measured as the anchor and the tag would drift.
    if (!restLocal_) restLocal_ = transform().localPosition();
    transform().setLocalPosition(*restLocal_);
    const rut::Vector3 toCamera = cam->transform().position() - transform().position();
    const float yaw = rut::Quaternion::lookRotation(toCamera, rut::Vector3::up()).eulerAngles().y;
    transform().setRotation(rut::Quaternion::euler(0, yaw, 0));
    keepInView(*cam);
}

void AINameTracker::keepInView(const rut::Camera& cam) {
    screenBox_.reset();
    if (!shown_) return;
    const rut::Transform& view = cam.transform();
    const rut::Vector3 at = transform().position();
    const rut::Vector3 right = view.right(), up = view.up();
    // Measured along the camera's own axes, so the box does not depend on the tag's yaw.
    const rut::Vector3 l = cam.worldToScreenPoint(at - right * kHalfWidth);
    const rut::Vector3 r = cam.worldToScreenPoint(at + right * kHalfWidth);
    const rut::Vector3 t = cam.worldToScreenPoint(at + up * kAbove);
    const rut::Vector3 b = cam.worldToScreenPoint(at - up * kBelow);
    if (l.z <= cam.nearClipPlane || r.z <= cam.nearClipPlane) return;  // behind the camera: not drawn
    rut::Rect box{std::min(l.x, r.x), std::min(t.y, b.y), std::abs(r.x - l.x), std::abs(b.y - t.y)};
    const float sw = static_cast<float>(rut::Screen::width()), sh = static_cast<float>(rut::Screen::height());
    float dx = 0, dy = 0;
    // Adds to dx and dy whatever brings the shifted box back within the margins: a left edge at
    // -12 gives dx += 20 and lands on 8.
    const auto inside = [&] {
        const rut::Rect m{box.x + dx, box.y + dy, box.width, box.height};
        if (m.x < kMargin) dx += kMargin - m.x;
        if (m.x + m.width > sw - kMargin) dx -= m.x + m.width - (sw - kMargin);
        if (m.y < kMargin) dy += kMargin - m.y;
        if (m.y + m.height > sh - kMargin) dy -= m.y + m.height - (sh - kMargin);
    };
    inside();
    // Over a control it rises above it; a few passes settle it among neighbours.
    const std::vector<rut::Rect> controls = controlRects();
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (const rut::Rect& c : controls) {
            // Rebuilt for each control, since an earlier one in this pass may have changed dy.
            const rut::Rect m{box.x + dx, box.y + dy, box.width, box.height};
            if (!overlaps(m, c, kMargin)) continue;
            // Above it or below it, whichever is nearer and still on the screen.
            const float rise = m.y + m.height - (c.y - kMargin);
            const float drop = c.y + c.height + kMargin - m.y;
            const bool canDrop = m.y + drop + m.height <= sh - kMargin;
            const bool canRise = m.y - rise >= kMargin;
            // A tag from 700 to 760 over a control from 740 to 840 needs a rise of 28 or a drop of
            // 148, so it rises. When neither fits it rises too, and inside() pulls it back.
            dy += (canRise && (!canDrop || rise <= drop)) || !canDrop ? -rise : drop;
            moved = true;
        }
        inside();
        if (!moved) break;
    }
    if (dx != 0 || dy != 0) {
        // Pixels at the tag's depth into metres across the view.
        const float depth = std::max(cam.nearClipPlane, 0.5f * (l.z + r.z));
        // The view is 2 * depth * tan(fov / 2) metres high at that depth: 60 degrees at 10 m over
        // 960 pixels gives about 0.012 m per pixel.
        const float perPixel = 2 * depth * std::tan(cam.fieldOfView * 0.5f * rut::Mathf::Deg2Rad) / sh;
        transform().setPosition(at + right * (dx * perPixel) - up * (dy * perPixel));
    }
    screenBox_ = rut::Rect{box.x + dx, box.y + dy, box.width, box.height};
}
