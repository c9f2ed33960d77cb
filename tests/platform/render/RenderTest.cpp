#include <set>

#include "RenderFixture.h"
#include "platform/fx/Camera.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/SpriteRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace {

using rut::Color;
using rut::SceneObject;
using rut::Vector2;
using rut::Vector3;

SceneObject& uiChild(SceneObject& parent, const char* name, Vector2 anchor, Vector2 pos, Vector2 size) {
    auto& o = SceneObject::create(name, &parent.transform());
    auto& rt = o.addComponent<rut::RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return o;
}

SceneObject& canvas() {
    auto& c = SceneObject::create("Canvas");
    c.addComponent<rut::Canvas>();
    c.addComponent<rut::RectTransform>();
    return c;
}

// The rectangle an element covers, in window pixels: x0, y0, x1, y1.
std::array<int, 4> pixelsOf(SceneObject& o) {
    const rut::Rect r = o.getComponent<rut::RectTransform>()->worldRect();
    const rut::Canvas* c = rut::canvasOf(o);
    const Vector2 tl = c->toScreen({r.x, r.y + r.height}), br = c->toScreen({r.x + r.width, r.y});
    return {static_cast<int>(tl.x), static_cast<int>(tl.y), static_cast<int>(br.x), static_cast<int>(br.y)};
}

}  // namespace

TEST_F(RenderTest, ScreenshotShowsTheBoxWhereTheCameraSeesItAndTheCanvasOverIt) {
    auto& cam = SceneObject::create("Camera");
    cam.transform().setPosition({0, 2, -6});
    cam.transform().lookAt({0, 0.5f, 0});
    const auto& camera = cam.addComponent<rut::Camera>();
    auto& sun = SceneObject::create("Sun");
    sun.transform().setEulerAngles({50, 30, 0});
    sun.addComponent<rut::Light>();
    auto& box = SceneObject::create("Box");
    box.transform().setPosition({1, 0.5f, 0});
    box.addComponent<rut::MeshRenderer>().material.color = {0.9f, 0.1f, 0.1f, 1};

    auto& ui = canvas();
    auto& label = uiChild(ui, "Label", {0.5f, 1}, {0, -250}, {900, 260});
    auto& text = label.addComponent<rut::Text>();
    text.text = "HELLO";
    text.fontSize = 150;
    text.color = {1, 1, 0, 1};
    auto& panel = uiChild(ui, "Panel", {0.5f, 0}, {0, 250}, {500, 200});
    panel.addComponent<rut::Image>().color = {0, 0, 1, 1};

    const rut::Bitmap shot = frames(2);
    ASSERT_EQ(shot.width, 540);
    ASSERT_EQ(shot.height, 960);

    std::set<uint32_t> colours;
    for (size_t i = 0; i < shot.rgba.size(); i += 4)
        colours.insert(uint32_t(shot.rgba[i]) | uint32_t(shot.rgba[i + 1]) << 8 |
                       uint32_t(shot.rgba[i + 2]) << 16);
    EXPECT_GT(colours.size(), 10u) << "the frame is blank";

    const Vector3 p = camera.worldToScreenPoint(box.transform().position());
    ASSERT_GT(p.z, 0);
    const uint8_t* boxPx = shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_TRUE(boxPx[0] > 80 && boxPx[0] > 3 * boxPx[1] && boxPx[0] > 3 * boxPx[2])
        << int(boxPx[0]) << "," << int(boxPx[1]) << "," << int(boxPx[2]) << " at " << p.x << "," << p.y;
    // The same spot mirrored across the screen's centre line is sky.
    const uint8_t* skyPx = shot.pixel(540 - static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_TRUE(near(skyPx, 135, 184, 224, 4))
        << int(skyPx[0]) << "," << int(skyPx[1]) << "," << int(skyPx[2]);

    const auto yellow = [](const uint8_t* px) { return px[0] > 200 && px[1] > 200 && px[2] < 90; };
    const auto [x0, y0, x1, y1] = pixelsOf(label);
    const int inside = countPixels(shot, x0, y0, x1, y1, yellow);
    const int all = countPixels(shot, 0, 0, shot.width, shot.height, yellow);
    EXPECT_GT(inside, 1500);
    EXPECT_EQ(all - inside, 0);

    const auto [px0, py0, px1, py1] = pixelsOf(panel);
    EXPECT_TRUE(near(shot.pixel((px0 + px1) / 2, (py0 + py1) / 2), 0, 0, 255, 0));
    EXPECT_FALSE(near(shot.pixel((px0 + px1) / 2, py0 - 3), 0, 0, 255, 0));
}

TEST_F(RenderTest, ImagesFillAndFadeAsTheyAreSet) {
    struct Case {
        const char* name;
        rut::FillMethod method;
        float fill;
        Vector2 filledAt, emptyAt;  // fractions of the image, from its top left
    };
    const Case cases[] = {
        {"Horizontal", rut::FillMethod::Horizontal, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},
        {"Vertical", rut::FillMethod::Vertical, 0.5f, {0.5f, 0.75f}, {0.5f, 0.25f}},
        {"RadialQuarter", rut::FillMethod::Radial360, 0.25f, {0.25f, 0.75f}, {0.75f, 0.75f}},
        {"RadialThreeQuarters", rut::FillMethod::Radial360, 0.75f, {0.75f, 0.25f}, {0.75f, 0.75f}},
    };
    auto& ui = canvas();
    std::vector<SceneObject*> images;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const float x = i % 2 ? 270.0f : -270.0f, y = i < 2 ? 400.0f : -100.0f;
        auto& o = uiChild(ui, cases[i].name, {0.5f, 0.5f}, {x, y}, {400, 400});
        auto& img = o.addComponent<rut::Image>();
        img.color = {1, 0, 0, 1};
        img.type = rut::ImageType::Filled;
        img.fillMethod = cases[i].method;
        img.fillAmount = cases[i].fill;
        images.push_back(&o);
    }
    auto& faded = uiChild(ui, "Faded", {0.5f, 0}, {0, 250}, {400, 200});
    faded.addComponent<rut::Image>().color = {1, 1, 1, 1};
    faded.addComponent<rut::CanvasGroup>().alpha = 0.5f;

    const rut::Bitmap shot = frames();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto [x0, y0, x1, y1] = pixelsOf(*images[i]);
        const auto at = [&](Vector2 f) {
            return shot.pixel(x0 + static_cast<int>(f.x * static_cast<float>(x1 - x0)),
                              y0 + static_cast<int>(f.y * static_cast<float>(y1 - y0)));
        };
        EXPECT_TRUE(near(at(cases[i].filledAt), 255, 0, 0, 0));
        EXPECT_TRUE(near(at(cases[i].emptyAt), 135, 184, 224, 4));
    }
    const auto [x0, y0, x1, y1] = pixelsOf(faded);
    // Half white over the sky.
    EXPECT_TRUE(near(shot.pixel((x0 + x1) / 2, (y0 + y1) / 2), 195, 219, 239, 3));
}

TEST_F(RenderTest, EveryWorldRendererDrawsWhereItStands) {
    auto& cam = SceneObject::create("Camera");
    cam.transform().setPosition({0, 0, -10});
    const auto& camera = cam.addComponent<rut::Camera>();
    const Vector3 facing{-90, 0, 0};  // turns a thing lying flat to face the camera

    struct Item {
        const char* name;
        Vector3 position;  // where to look for it
        Color color;
        std::function<void(SceneObject&, const Color&)> make;
    };
    const auto mesh = [](rut::PrimitiveType type, Vector3 euler = {}) {
        return [type, euler](SceneObject& o, const Color& c) {
            o.transform().setEulerAngles(euler);
            auto& m = o.addComponent<rut::MeshRenderer>();
            m.primitive = type;
            m.material.color = c;
            m.material.unlit = true;
        };
    };
    const std::vector<Item> items = {
        {"Box", {-2.4f, 2, 0}, {1, 0, 0, 1}, mesh(rut::PrimitiveType::Box)},
        {"Sphere", {0, 2, 0}, {0, 1, 0, 1}, mesh(rut::PrimitiveType::Sphere)},
        {"Cylinder", {2.4f, 2, 0}, {0, 0, 1, 1}, mesh(rut::PrimitiveType::Cylinder)},
        {"Capsule", {-2.4f, -0.4f, 0}, {1, 1, 0, 1}, mesh(rut::PrimitiveType::Capsule)},
        {"Plane", {0, -0.4f, 0}, {0, 1, 1, 1}, mesh(rut::PrimitiveType::Plane, facing)},
        {"Terrain",
         {2.4f, -0.4f, 0},
         {1, 0, 1, 1},
         [&](SceneObject& o, const Color& c) {
             o.transform().setPosition(o.transform().position() - Vector3{0.5f, 0.5f, 0});
             o.transform().setEulerAngles(facing);
             auto& t = o.addComponent<rut::TerrainRenderer>();
             t.heights = {0, 0, 0, 0, 0, 0};
             t.columns = 3;
             t.rows = 2;
             t.material.color = c;
             t.material.unlit = true;
         }},
        {"Road",
         {-2.4f, -2.8f, 0},
         {1, 0.5f, 0, 1},
         [&](SceneObject& o, const Color& c) {
             o.transform().setEulerAngles(facing);
             auto& r = o.addComponent<rut::RoadRenderer>();
             r.points = {{0, 0, -0.6f}, {0, 0, 0}, {0, 0, 0.6f}};
             r.width = 1;
             r.material.color = c;
             r.material.unlit = true;
         }},
        {"Sprite",
         {0, -2.8f, 0},
         {0.5f, 0, 1, 1},
         [](SceneObject& o, const Color& c) { o.addComponent<rut::SpriteRenderer>().color = c; }},
        {"Particles",
         {2.4f, -2.8f, 0},
         {1, 1, 1, 1},
         [](SceneObject& o, const Color& c) {
             auto& p = o.addComponent<rut::ParticleSystem>();
             p.startSpeed = 0;
             p.startLifetime = 100;
             p.startSize = p.endSize = 1.2f;
             p.startColor = p.endColor = c;
             p.emit(3);
         }},
    };
    for (const Item& it : items) {
        auto& o = SceneObject::create(it.name);
        o.transform().setPosition(it.position);
        it.make(o, it.color);
    }
    auto& word = SceneObject::create("Word");
    word.transform().setPosition({0, -4.6f, 0});
    auto& tm = word.addComponent<rut::TextMesh>();
    tm.text = "WWW";
    tm.characterSize = 0.8f;
    tm.color = {0, 0.5f, 0, 1};

    const rut::Bitmap shot = frames(2);
    for (const Item& it : items) {
        SCOPED_TRACE(it.name);
        const Vector3 p = camera.worldToScreenPoint(it.position);
        const uint8_t* px = shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_TRUE(near(px, static_cast<int>(it.color.r * 255 + 0.5f),
                         static_cast<int>(it.color.g * 255 + 0.5f), static_cast<int>(it.color.b * 255 + 0.5f),
                         2))
            << int(px[0]) << "," << int(px[1]) << "," << int(px[2]) << " at " << p.x << "," << p.y;
    }
    const Vector3 w = camera.worldToScreenPoint(word.transform().position());
    const int green =
        countPixels(shot, static_cast<int>(w.x) - 80, static_cast<int>(w.y) - 40, static_cast<int>(w.x) + 80,
                    static_cast<int>(w.y) + 40, [](const uint8_t* px) { return near(px, 0, 128, 0, 2); });
    EXPECT_GT(green, 100);
}

TEST_F(RenderTest, BlobShadowDarkensTheGroundUnderItsObject) {
    auto& cam = SceneObject::create("Camera");
    cam.transform().setPosition({0, 10, 0});
    cam.transform().setEulerAngles({90, 0, 0});
    cam.addComponent<rut::Camera>();
    auto& ground = SceneObject::create("Ground");
    ground.transform().setLocalScale({40, 1, 40});
    auto& m = ground.addComponent<rut::MeshRenderer>();
    m.primitive = rut::PrimitiveType::Plane;
    m.material.unlit = true;
    auto& car = SceneObject::create("Car");
    car.transform().setPosition({0, 1, 0});
    auto& shadow = car.addComponent<rut::BlobShadow>();
    shadow.size = 3;
    shadow.opacity = 0.5f;

    rut::Bitmap shot = frames();
    EXPECT_TRUE(near(shot.pixel(270, 480), 143, 143, 143, 4))
        << int(shot.pixel(270, 480)[0]);  // half the opacity faded by an eighth of its reach
    EXPECT_TRUE(near(shot.pixel(40, 40), 255, 255, 255, 0));

    car.transform().setPosition({0, 9, 0});  // beyond its reach: no shadow
    shot = frames();
    EXPECT_TRUE(near(shot.pixel(270, 480), 255, 255, 255, 0));
}
