// The canvas on windows of every shape: the reference fits whole, safe-area insets and the reserved
// strip take their edges, a landscape layout takes over where the content area is wide, and an open
// modal panel takes every press in the window.
#include <gtest/gtest.h>

#include <memory>

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UISystem.h"

namespace {

using rut::Rect;
using rut::SceneObject;
using rut::Vector2;

// Builds small object trees on a live engine, sets the window's size and edges, and checks where
// rectangles land in pixels and which button a press reaches. A root canvas comes first, boxes
// hang under it, and a laid-out rectangle is turned into window coordinates for comparison. The
// engine must exist before an object is created. Window settings are static state shared by the
// tests, so each test sets the size it needs before it measures.
class Layout : public ::testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<rut::Engine>(); }
    // Screen's values outlive the engine, so they are put back here; otherwise one test's insets
    // or strip would shift the layout of the next.
    void TearDown() override {
        engine.reset();
        rut::Screen::setSize(540, 960);
        rut::Screen::setSafeArea({});
        rut::Screen::setReservedStrip(false, 0);
    }
    SceneObject& canvas(int order = 0) {
        auto& o = SceneObject::create("Canvas" + std::to_string(order));
        o.addComponent<rut::Canvas>().sortingOrder = order;
        o.addComponent<rut::RectTransform>();
        return o;
    }
    // Anchors are fractions of the parent, and size is added to the span between them. With equal
    // anchors it is the whole size; with anchors {0, 0} to {1, 1} and size {0, 0} the box fills
    // its parent.
    static SceneObject& box(const char* name, SceneObject& parent, Vector2 amin, Vector2 amax, Vector2 pos,
                            Vector2 size, bool button = false) {
        auto& o = SceneObject::create(name, &parent.transform());
        auto& rt = o.addComponent<rut::RectTransform>();
        rt.anchorMin = amin;
        rt.anchorMax = amax;
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        o.addComponent<rut::Image>();
        if (button) o.addComponent<rut::Button>();
        return o;
    }
    // The object's rectangle in window pixels, origin top left.
    static Rect pixels(SceneObject& o) {
        const Rect r = o.getComponent<rut::RectTransform>()->worldRect();
        const rut::Canvas* c = rut::canvasOf(o);
        // Canvas y grows upwards and window y downwards, so the top left corner is at y + height.
        // Lengths need only the scale.
        const Vector2 tl = c->toScreen({r.x, r.y + r.height});
        return {tl.x, tl.y, r.width * c->scaleFactor(), r.height * c->scaleFactor()};
    }
    std::unique_ptr<rut::Engine> engine;
};

TEST_F(Layout, TheReferenceCanvasFitsWholeInsideTheContentAreaOfAnyShape) {
    struct Case {
        int w, h;
        float top, bottom, strip;
        float scale;  // pixels per unit
    };
    // The expected scale is the smaller of content width / 1080 and content height / 1920. For
    // 768x1024 that is min(0.711, 0.533), so height decides; for 1080x2400 with insets of 96 and
    // 64 it is min(1, 2240 / 1920), so width decides.
    const Case cases[] = {{540, 960, 0, 0, 0, 0.5f},             // the reference's own shape
                          {540, 1170, 0, 0, 0, 0.5f},            // taller: room above and below
                          {768, 1024, 0, 0, 0, 1024.0f / 1920},  // wider: room at the sides
                          {1280, 720, 0, 0, 0, 0.375f},          // landscape
                          {1080, 2400, 96, 64, 0, 1},            // a notch and a home bar
                          {540, 960, 0, 0, 96, 864.0f / 1920}};  // a banner's strip
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        rut::Screen::setSize(c.w, c.h);
        rut::Screen::setSafeArea({c.top, 0, c.bottom, 0});
        rut::Screen::setReservedStrip(false, c.strip);
        auto& root = canvas();
        auto& ref = box("Reference", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
        auto* cv = root.getComponent<rut::Canvas>();
        EXPECT_NEAR(cv->scaleFactor(), c.scale, 1e-5);
        const Rect px = pixels(ref);
        EXPECT_GE(px.x, -0.01f);
        EXPECT_GE(px.y, c.top - 0.01f);
        EXPECT_LE(px.x + px.width, c.w + 0.01f);
        EXPECT_LE(px.y + px.height, c.h - c.bottom - c.strip + 0.01f);
        // The canvas itself still covers the window.
        EXPECT_NEAR(cv->canvasRect().width * cv->scaleFactor(), c.w, 0.01f);
        rut::destroy(root);
        engine->frame(0.016);
    }
}

TEST_F(Layout, ALandscapeLayoutTakesOverWhileTheContentAreaIsWide) {
    auto& root = canvas();
    auto& column = box("Column", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* rt = column.getComponent<rut::RectTransform>();
    // The upright layout stretches over the parent, while this one hangs on the right edge at full
    // height. With pivot x at 1 the box grows leftwards: at scale 0.375 its 1080 units are 405
    // pixels, from 875 to 1280.
    rt->landscape = true;
    rt->landscapeAnchorMin = {1, 0};
    rt->landscapeAnchorMax = {1, 1};
    rt->landscapePivot = {1, 0.5f};
    rt->landscapeSize = {1080, 0};
    rut::Screen::setSize(540, 960);
    EXPECT_EQ(pixels(column).width, 540);
    rut::Screen::setSize(1280, 720);  // a live resize: nothing to redo
    const Rect px = pixels(column);
    EXPECT_NEAR(px.width, 1080 * 0.375f, 0.01f);
    EXPECT_NEAR(px.x + px.width, 1280, 0.01f) << "at the right edge";
}

TEST_F(Layout, AnOpenModalPanelTakesEveryPressInTheWindow) {
    rut::Screen::setSize(540, 960);
    auto& root = canvas();
    // Under and After sit near the top while Sheet takes the lower part of the canvas, so presses
    // at their centres miss Sheet's rectangle. The refusals further down therefore come from the
    // modal rule and not from overlap.
    auto& under = box("Under", root, {0, 1}, {0, 1}, {150, -150}, {200, 200}, true);
    auto& sheet = box("Sheet", root, {0, 0}, {1, 0}, {0, 360}, {0, 720});
    auto& inside = box("Inside", sheet, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 150}, true);
    auto& after = box("After", root, {1, 1}, {1, 1}, {-150, -150}, {200, 200}, true);
    auto& overlay = canvas(10);
    auto& above = box("Above", overlay, {0, 1}, {1, 1}, {0, -40}, {0, 80}, true);
    const auto centre = [](SceneObject& o) {
        Vector2 p;
        rut::UISystem::screenCenterOf(o, p);
        return p;
    };
    const auto handler = [&](SceneObject& o) { return rut::UISystem::handlerAt(centre(o)); };
    EXPECT_EQ(handler(under), under.getComponent<rut::Button>()) << "no modal open yet";
    EXPECT_EQ(handler(after), after.getComponent<rut::Button>());

    // No frame runs between adding the panel and the checks, so the modal rule has to hold at
    // once.
    sheet.addComponent<rut::ModalPanel>();
    EXPECT_EQ(handler(inside), inside.getComponent<rut::Button>());
    EXPECT_EQ(handler(under), nullptr) << "beneath the panel";
    EXPECT_EQ(handler(after), nullptr) << "the same screen, drawn after the panel";
    EXPECT_EQ(handler(above), above.getComponent<rut::Button>()) << "a canvas over it";
    EXPECT_EQ(rut::UISystem::openModal(), sheet.getComponent<rut::ModalPanel>());
    EXPECT_EQ(rut::UISystem::hitTest({-5, 10}), nullptr) << "outside the window";

    // The component stays attached; making its object inactive is enough to end the modal state.
    sheet.setActive(false);
    EXPECT_EQ(handler(under), under.getComponent<rut::Button>()) << "closed, it takes nothing";
}

}  // namespace
