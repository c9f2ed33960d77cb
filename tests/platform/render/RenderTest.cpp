/*
 * Builds small scenes, renders a frame or two and compares pixels of the resulting bitmap with the
 * colours the scene should leave there. World objects are found in the picture through
 * Camera::worldToScreenPoint and canvas elements through pixelsOf, so most probes follow the
 * layout and only a few sit at fixed pixels of the 540 by 960 frame. A bitmap is a snapshot:
 * objects must be complete before frames() is called, and a later change needs another call. Tests
 * that need files point the shared asset root at a temporary folder and put it back before they
 * end.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include "RenderFixture.h"
#include "platform/data/Assets.h"
#include "platform/data/Reflect.h"
#include "platform/fx/Camera.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/RenderTypes.h"
#include "platform/fx/SpriteRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#if __has_include("platform/physics/Collider.h")
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
// Set only when the collider header can be found, so the terrain collider test at the end is
// compiled in just those builds that have physics.
#define RUT_TEST_PHYSICS 1
#endif

namespace {

using rut::Color;
using rut::SceneObject;
using rut::Vector2;
using rut::Vector3;

// Both anchors take the same point, so the element does not stretch with its parent: size is its
// full size and pos is its offset from that point. The y axis points up, so anchor {0.5, 1} with
// pos {0, -250} lies 250 units below the middle of the top edge.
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
    // The rect grows upwards from r.y while window pixels count downwards, so the top left corner
    // comes from r.y + r.height and the bottom right one from r.y. Swapping them would give y0 >
    // y1 and turn the areas searched by the callers inside out.
    const Vector2 tl = c->toScreen({r.x, r.y + r.height}), br = c->toScreen({r.x + r.width, r.y});
    return {static_cast<int>(tl.x), static_cast<int>(tl.y), static_cast<int>(br.x), static_cast<int>(br.y)};
}

}  // namespace

TEST_F(RenderTest, ScreenshotShowsTheBoxWhereTheCameraSeesItAndTheCanvasOverIt) {
    auto& cam = SceneObject::create("Camera");
    // The camera stays on the plane x = 0 and looks along it, which makes the picture symmetric
    // about its middle column. The sky probe further down relies on this, with the box standing
    // off to one side at x = 1.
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
    // Packs red, green and blue into the low 24 bits and leaves alpha out, so two pixels that
    // differ only in alpha count as one colour.
    for (size_t i = 0; i < shot.rgba.size(); i += 4)
        colours.insert(uint32_t(shot.rgba[i]) | uint32_t(shot.rgba[i + 1]) << 8 |
                       uint32_t(shot.rgba[i + 2]) << 16);
    EXPECT_GT(colours.size(), 10u) << "the frame is blank";

    const Vector3 p = camera.worldToScreenPoint(box.transform().position());
    // A point behind the camera would project to a meaningless pixel, so the test stops here
    // unless the box lies in front.
    ASSERT_GT(p.z, 0);
    const uint8_t* boxPx = shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    // The box is lit, so its exact shade depends on the sun and only the balance of channels is
    // checked. The material has red at nine times green and blue (0.9 to 0.1), and a factor of
    // three leaves room for the light's share.
    EXPECT_TRUE(boxPx[0] > 80 && boxPx[0] > 3 * boxPx[1] && boxPx[0] > 3 * boxPx[2])
        << int(boxPx[0]) << "," << int(boxPx[1]) << "," << int(boxPx[2]) << " at " << p.x << "," << p.y;
    // The same spot mirrored across the screen's centre line is sky, or the haze at its horizon.
    const uint8_t* skyPx = shot.pixel(540 - static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_TRUE(skyPx[2] > 180 && skyPx[2] >= skyPx[0] + 15 && skyPx[2] >= skyPx[1])
        << int(skyPx[0]) << "," << int(skyPx[1]) << "," << int(skyPx[2]);

    // The bounds are loose so that slightly blended glyph pixels still count, yet the blue limit
    // of 90 keeps pale sky from passing as yellow.
    const auto yellow = [](const uint8_t* px) { return px[0] > 200 && px[1] > 200 && px[2] < 90; };
    const auto [x0, y0, x1, y1] = pixelsOf(label);
    const int inside = countPixels(shot, x0, y0, x1, y1, yellow);
    const int all = countPixels(shot, 0, 0, shot.width, shot.height, yellow);
    EXPECT_GT(inside, 1500);
    // Counting over the whole frame and taking away the label's own pixels shows that no glyph
    // spills out of its rectangle.
    EXPECT_EQ(all - inside, 0);

    const auto [px0, py0, px1, py1] = pixelsOf(panel);
    EXPECT_TRUE(near(shot.pixel((px0 + px1) / 2, (py0 + py1) / 2), 0, 0, 255, 0));
    // Three pixels above the top edge must no longer be blue, which pins the panel's edge as well
    // as its middle.
    EXPECT_FALSE(near(shot.pixel((px0 + px1) / 2, py0 - 3), 0, 0, 255, 0));
}

TEST_F(RenderTest, ImagesFillAndFadeAsTheyAreSet) {
    struct Case {
        const char* name;
        rut::FillMethod method;
        float fill;
        Vector2 filledAt, emptyAt;  // fractions of the image, from its top left
    };
    // Each case names one point that must be painted and one that must not, which fixes the
    // direction as well as the amount. Horizontal grows from the left and Vertical from the
    // bottom. The radial pair shows a clockwise sweep from the bottom: a quarter covers the lower
    // left, three quarters reach the upper right, and the lower right comes last.
    const Case cases[] = {
        {"Horizontal", rut::FillMethod::Horizontal, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},
        {"Vertical", rut::FillMethod::Vertical, 0.5f, {0.5f, 0.75f}, {0.5f, 0.25f}},
        {"RadialQuarter", rut::FillMethod::Radial360, 0.25f, {0.25f, 0.75f}, {0.75f, 0.75f}},
        {"RadialThreeQuarters", rut::FillMethod::Radial360, 0.75f, {0.75f, 0.25f}, {0.75f, 0.75f}},
    };
    auto& ui = canvas();
    std::vector<SceneObject*> images;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Lays the four images out two by two: i = 0 goes to (-270, 400), 1 to (270, 400), 2 to
        // (-270, -100) and 3 to (270, -100). At 400 units a side, gaps of 140 across and 100 down
        // keep them from covering each other's probes.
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
    // The image itself stays opaque white, so any see-through effect in the frame must come from
    // the group's alpha.
    faded.addComponent<rut::CanvasGroup>().alpha = 0.5f;

    const rut::Bitmap shot = frames();
    // The default sky shows where an image is empty.
    const rut::Color sky = rut::RenderSettings{}.skyColor;
    // Adding 0.5 before the cut rounds to the nearest level: 0.5 * 255 = 127.5 becomes 128, not
    // 127.
    const auto byte = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto [x0, y0, x1, y1] = pixelsOf(*images[i]);
        const auto at = [&](Vector2 f) {
            return shot.pixel(x0 + static_cast<int>(f.x * static_cast<float>(x1 - x0)),
                              y0 + static_cast<int>(f.y * static_cast<float>(y1 - y0)));
        };
        // The filled point must be pure red with no tolerance, while the empty one may be 4 levels
        // off the sky colour.
        EXPECT_TRUE(near(at(cases[i].filledAt), 255, 0, 0, 0));
        EXPECT_TRUE(near(at(cases[i].emptyAt), byte(sky.r), byte(sky.g), byte(sky.b), 4));
    }
    // At alpha 0.5 each channel is the mean of white and sky. A sky channel of 0.6 would give (1 +
    // 0.6) / 2 = 0.8, which is level 204.
    const auto [x0, y0, x1, y1] = pixelsOf(faded);
    // Half white over the sky.
    EXPECT_TRUE(near(shot.pixel((x0 + x1) / 2, (y0 + y1) / 2), byte((1 + sky.r) / 2), byte((1 + sky.g) / 2),
                     byte((1 + sky.b) / 2), 3));
}

// A quad facing glTF's -z (our camera's side), in the model's base colour.
const char* kQuadModel = R"({
  "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
  "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.2, 0.4, 0.8, 1]}}],
  "buffers": [{"byteLength": 60,
    "uri": "data:application/octet-stream;base64,AAAAvwAAAL8AAAAAAAAAPwAAAL8AAAAAAAAAPwAAAD8AAAAAAAAAvwAAAD8AAAAAAAACAAEAAAADAAIA"}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 12}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-0.5, -0.5, 0], "max": [0.5, 0.5, 0]},
                {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"}]
})";

TEST_F(RenderTest, EveryWorldRendererDrawsWhereItStands) {
    // Assets of this test: a texture and a model.
    const std::filesystem::path assets =
        std::filesystem::path(::testing::TempDir()) / "ruttrack-render-assets";
    std::filesystem::create_directories(assets);
    rut::Bitmap tex;
    tex.width = tex.height = 2;
    // Four texels of four bytes each fill the 16 bytes that a 2 by 2 RGBA bitmap needs.
    for (int i = 0; i < 4; ++i) tex.rgba.insert(tex.rgba.end(), {200, 60, 40, 255});
    std::string why;
    ASSERT_TRUE(rut::savePng((assets / "rust.png").string(), tex, why)) << why;
    std::ofstream(assets / "quad.gltf") << kQuadModel;
    rut::Assets::setRoot(assets);

    auto& cam = SceneObject::create("Camera");
    cam.transform().setPosition({0, 0, -10});
    const auto& camera = cam.addComponent<rut::Camera>();
    const Vector3 facing{-90, 0, 0};  // turns a thing lying flat to face the camera

    struct Item {
        const char* name;
        // This stays the probe point even when make() moves the object, so a renderer that grows
        // from a corner can be shifted until its surface covers the point.
        Vector3 position;  // where to look for it
        Color color;
        std::function<void(SceneObject&, const Color&)> make;
    };
    const auto mesh = [](rut::PrimitiveType type, Vector3 euler = {}) {
        // The type and angles are captured by value because this inner function runs long after
        // the outer call has returned, when references to its parameters would dangle.
        return [type, euler](SceneObject& o, const Color& c) {
            o.transform().setEulerAngles(euler);
            auto& m = o.addComponent<rut::MeshRenderer>();
            m.primitive = type;
            m.material.color = c;
            // Without lighting the material colour reaches the frame unchanged, so the check below
            // can compare exact levels with a tolerance of only 2.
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
             // The terrain spreads from its corner along local x and z, and the turn sends local z
             // up the screen. Moving the corner half a unit left and down puts the probe point
             // inside the surface instead of on its very edge.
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
             // Local z becomes world y after the turn, so the road runs up the screen from y =
             // -3.4 to -2.2 and its middle point lands on the probe at -2.8.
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
             // No speed, a long life and equal start and end values keep the particles in place
             // with the same size and colour, so the result does not depend on how much time the
             // two frames take.
             p.startSpeed = 0;
             p.startLifetime = 100;
             p.startSize = p.endSize = 1.2f;
             p.startColor = p.endColor = c;
             p.emit(3);
         }},
    };
    for (const Item& it : items) {
        auto& o = SceneObject::create(it.name);
        // The position must be set before make() runs, because the terrain's function offsets the
        // position it finds.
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
        // Uses the same rounding as the expected bytes elsewhere: the road's green of 0.5 must
        // come out as 128, give or take 2.
        EXPECT_TRUE(near(px, static_cast<int>(it.color.r * 255 + 0.5f),
                         static_cast<int>(it.color.g * 255 + 0.5f), static_cast<int>(it.color.b * 255 + 0.5f),
                         2))
            << int(px[0]) << "," << int(px[1]) << "," << int(px[2]) << " at " << p.x << "," << p.y;
    }
    const Vector3 w = camera.worldToScreenPoint(word.transform().position());
    // The middle of a word may fall between two strokes, so matching pixels are counted in a 160
    // by 80 area around it instead of probing one. The text's 0.5 green is level 128.
    const int green =
        countPixels(shot, static_cast<int>(w.x) - 80, static_cast<int>(w.y) - 40, static_cast<int>(w.x) + 80,
                    static_cast<int>(w.y) + 40, [](const uint8_t* px) { return near(px, 0, 128, 0, 2); });
    EXPECT_GT(green, 100);
    // The root is shared by the whole process, so it goes back to the real assets for later tests
    // before the temporary folder disappears.
    rut::Assets::setRoot(RUT_ASSETS_DIR);
    std::filesystem::remove_all(assets);
}

TEST_F(RenderTest, BlobShadowDarkensTheGroundUnderItsObject) {
    auto& cam = SceneObject::create("Camera");
    cam.transform().setPosition({0, 10, 0});
    // Turned 90 degrees about x, the camera looks straight down, and the ground below the car
    // falls on the frame's centre pixel (270, 480).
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
    // The car is 1 unit up and the shadow fades out over 8, so its strength is 0.5 * (1 - 1/8) =
    // 0.4375. White ground then keeps 255 * 0.5625, about 143.
    EXPECT_TRUE(near(shot.pixel(270, 480), 143, 143, 143, 4))
        << int(shot.pixel(270, 480)[0]);  // half the opacity faded by an eighth of its reach
    EXPECT_TRUE(near(shot.pixel(40, 40), 255, 255, 255, 0));

    car.transform().setPosition({0, 9, 0});  // beyond its reach: no shadow
    shot = frames();
    EXPECT_TRUE(near(shot.pixel(270, 480), 255, 255, 255, 0));
}

TEST_F(RenderTest, SceneFileSetsSkyAndFogThatFadesFarThingsAway) {
    const std::filesystem::path assets = std::filesystem::path(::testing::TempDir()) / "ruttrack-fog-assets";
    std::filesystem::create_directories(assets / "scenes");
    std::ofstream(assets / "scenes/Fog.json") << R"({"objects": [
        {"name": "Camera", "components": [{"type": "Camera", "isMain": true, "fieldOfView": 60, "farClipPlane": 500},
                                          {"type": "RenderSettings", "skyColor": "#203040", "fog": true,
                                           "fogColor": "#808080", "fogStart": 10, "fogEnd": 50}]},
        {"name": "Near", "position": [-1, 0, 5], "components": [
            {"type": "MeshRenderer", "primitive": "box", "material": {"color": "#ff0000", "unlit": true}}]},
        {"name": "Far", "position": [20, 0, 100], "scale": [10, 10, 10], "components": [
            {"type": "MeshRenderer", "primitive": "sphere", "material": {"color": "#00ff00", "tint": [1, 1, 1, 1]}}]}
    ]})";
    // The scene path in the build list is relative, so the root has to point at the folder before
    // the scene loads.
    rut::Assets::setRoot(assets);
    // The scene file refers to components by type name, so the render types are registered before
    // it is read.
    rut::registerRenderTypes();
    // Errors left by earlier loads are dropped first, so whatever the loop after the load reports
    // belongs to this scene.
    rut::clearRecentLoadErrors();
    engine->setSceneSource(std::make_shared<rut::JsonSceneSource>());
    engine->setBuildList({{"Fog", "scenes/Fog.json"}});
    ASSERT_TRUE(engine->loadSceneNow(0));
    for (const rut::LoadError& e : rut::recentLoadErrors()) ADD_FAILURE() << e.text();

    const rut::Bitmap shot = frames();
    const rut::Camera* camera = rut::Camera::main();
    ASSERT_NE(camera, nullptr);
    const auto at = [&](const char* name) {
        const Vector3 p = camera->worldToScreenPoint(engine->findObject(name)->transform().position());
        return shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Near is 5 units ahead, short of the fog start at 10, so its red is untouched. Near and Far
    // lie at x/z of -0.2 and 0.2, on opposite sides of the view, so the box cannot hide the
    // sphere.
    EXPECT_TRUE(near(at("Near"), 255, 0, 0, 0));
    // At a depth of 100 Far is past the fog end of 50, so fog replaces its colour entirely:
    // #808080 is 128 in each channel, however the sphere is lit.
    EXPECT_TRUE(near(at("Far"), 128, 128, 128, 1)) << int(at("Far")[1]);
    // The corner shows the sky colour exactly, so fog must leave the background alone.
    EXPECT_TRUE(near(shot.pixel(5, 5), 0x20, 0x30, 0x40, 0));
    rut::Assets::setRoot(RUT_ASSETS_DIR);
    std::filesystem::remove_all(assets);
}

#ifdef RUT_TEST_PHYSICS
TEST_F(RenderTest, TerrainColliderWithoutARendererIsDrawnAndCatchesShadowsByRay) {
    engine->addSystem<rut::PhysicsWorld>();
    auto& cam = SceneObject::create("Camera");
    cam.transform().setPosition({0, 12, 0});
    cam.transform().setEulerAngles({90, 0, 0});
    cam.addComponent<rut::Camera>();
    auto& ground = SceneObject::create("Ground");
    // The terrain starts at its corner, so -20 with a size of 40 centres it under the camera and
    // the car at the origin.
    ground.transform().setPosition({-20, 0, -20});
    auto& terrain = ground.addComponent<rut::TerrainCollider>();
    // Nine equal heights on a 3 by 3 grid make a flat surface, so differences in brightness do not
    // come from slopes.
    terrain.setHeights(std::vector<float>(9, 0.5f), 3, 3);
    terrain.setSize({40, 40});
    auto& car = SceneObject::create("Car");
    car.transform().setPosition({0, 1.5f, 0});
    car.addComponent<rut::BlobShadow>().opacity = 0.8f;

    const rut::Bitmap shot = frames(2);
    const uint8_t* open = shot.pixel(60, 60);
    const rut::Color sky = rut::RenderSettings{}.skyColor;
    // The ground has no renderer of its own, so seeing anything but sky here proves that the
    // collider itself gets drawn.
    EXPECT_FALSE(near(open, static_cast<int>(sky.r * 255 + 0.5f), static_cast<int>(sky.g * 255 + 0.5f),
                      static_cast<int>(sky.b * 255 + 0.5f), 10))
        << "the terrain is not drawn";
    EXPECT_GT(open[1], open[2]);  // green ground
    const uint8_t* shaded = shot.pixel(270, 480);
    // The ground's exact green is not fixed by the test, so the shadow is measured against open
    // ground in the same frame and must be more than 30 levels darker.
    EXPECT_LT(shaded[1] + 30, open[1]) << int(shaded[1]) << " vs " << int(open[1]);
}
#endif
