// The course's looks as a player sees them, drawn from the real templates over ground and a road
// strip laid as the level builder lays them: flat pieces clear of the road at every distance, a
// shadow on the road under a car, the sky fading into the haze at the horizon.
#include <algorithm>
#include <cmath>
#include <functional>

#include "RenderFixture.h"
#include "game/GameTypes.h"
#include "platform/data/Assets.h"
#include "platform/data/Template.h"
#include "platform/fx/Camera.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/RenderTypes.h"
#include "platform/render/RenderScaleTarget.h"
#include "platform/render/ShadowMap.h"

namespace {

using rut::SceneObject;
using rut::Vector3;

class LookTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        rut::Assets::setRoot(RUT_ASSETS_DIR);
        registerGameTypes();
        auto& sun = SceneObject::create("Sun");
        sun.transform().setEulerAngles({50, 30, 0});
        sun.addComponent<rut::Light>();
        // Grass, and the road 6 cm above it, as the level builder lays them.
        auto& ground = SceneObject::create("Ground");
        ground.transform().setPosition({-40, 0, -20});
        auto& t = ground.addComponent<rut::TerrainRenderer>();
        t.columns = t.rows = 9;
        t.size = {80, 260};
        t.heights.assign(81, 0.0f);
        t.material.color = {0.35f, 0.55f, 0.25f, 1};
        auto& road = SceneObject::create("Road");
        auto& r = road.addComponent<rut::RoadRenderer>();
        for (int i = 0; i <= 40; ++i) r.points.push_back({0, 0, -20.0f + i * 5.0f});
        r.width = 8;
        r.lift = 0.06f;
        r.material.color = {0.55f, 0.42f, 0.3f, 1};
    }

    SceneObject& camera(const Vector3& at, const Vector3& lookAt) {
        auto& cam = SceneObject::create("Camera");
        cam.transform().setPosition(at);
        cam.transform().lookAt(lookAt);
        cam.addComponent<rut::Camera>().isMain = true;
        return cam;
    }

    SceneObject& place(const char* templatePath, const Vector3& at) {
        SceneObject* o = rut::instantiate(rut::loadTemplate(templatePath), at, rut::Quaternion::identity());
        EXPECT_NE(o, nullptr) << templatePath;
        return *o;
    }

    // The screen rectangle of the tops of every "Surface" under `root`.
    struct Box {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    };
    static Box surfaceOnScreen(SceneObject& root, const rut::Camera& cam) {
        Box b;
        const std::function<void(const rut::Transform&)> walk = [&](const rut::Transform& t) {
            if (t.object().name == "Surface")
                for (float sx : {-0.5f, 0.5f})
                    for (float sz : {-0.5f, 0.5f}) {
                        const Vector3 p = cam.worldToScreenPoint(t.transformPoint({sx, 0.5f, sz}));
                        b.x0 = std::min(b.x0, static_cast<int>(p.x));
                        b.x1 = std::max(b.x1, static_cast<int>(p.x));
                        b.y0 = std::min(b.y0, static_cast<int>(p.y));
                        b.y1 = std::max(b.y1, static_cast<int>(p.y));
                    }
            for (int i = 0; i < t.childCount(); ++i) walk(*t.getChild(i));
        };
        walk(root.transform());
        return b;
    }
};

TEST_F(LookTest, FlatCoursePiecesShowWholeOverTheRoadNearAndFar) {
    // Water and a slippery patch near the camera and far down the road, where depth is coarsest.
    struct Case {
        const char* what;
        const char* templatePath;
        float at;
        bool (*isPiece)(const uint8_t*);
    };
    // Water and ice are blue or glinting white; the road under them is brown.
    const auto blue = [](const uint8_t* p) { return p[2] > p[0] + 20 || (p[0] > 225 && p[2] > 225); };
    const Case cases[] = {
        {"water near", "templates/course/WaterStrip.json", 12, blue},
        {"water far", "templates/course/WaterStrip.json", 90, blue},
        {"slippery near", "templates/course/SlipperyPatch.json", 12, blue},
        {"slippery far", "templates/course/SlipperyPatch.json", 90, blue},
    };
    const auto& cam = camera({0, 12, -10}, {0, 0, 50}).getComponent<rut::Camera>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& piece = place(c.templatePath, {0, 0, c.at});
        const rut::Bitmap shot = frames(2);
        const Box b = surfaceOnScreen(piece, *cam);
        ASSERT_GT(b.y1 - b.y0, 2) << "the piece is not in view";
        // Rows across the piece's middle (clear of its outline): stripes of road show as rows, or
        // runs within rows, that are not the piece's colour.
        const int inset = std::max(1, (b.y1 - b.y0) / 5), xin = (b.x1 - b.x0) / 5;
        int rows = 0, badRows = 0;
        for (int y = b.y0 + inset; y < b.y1 - inset; ++y) {
            const int width = (b.x1 - xin) - (b.x0 + xin);
            if (width <= 0) continue;
            const int ok = countPixels(shot, b.x0 + xin, y, b.x1 - xin, y + 1, c.isPiece);
            ++rows;
            if (ok < width * 97 / 100) ++badRows;
        }
        EXPECT_GT(rows, 0);
        EXPECT_EQ(badRows, 0) << "of " << rows << " rows";
        engine->destroyImmediate(piece);
    }
}

TEST_F(LookTest, TheCarsShadowDarkensTheRoadUnderIt) {
    const auto& cam = camera({0, 6, -8}, {0, 0, 4}).getComponent<rut::Camera>();
    auto& car = SceneObject::create("Car");
    car.transform().setPosition({0, 1.1f, 4});
    auto& shadow = car.addComponent<rut::BlobShadow>();
    shadow.size = 3.6f;  // as every truck has
    shadow.setEnabled(false);
    const rut::Bitmap bare = frames(2);
    shadow.setEnabled(true);
    const rut::Bitmap shaded = frames(2);
    // Around the point on the road under the car, a good share of the pixels got darker.
    const Vector3 under = cam->worldToScreenPoint({0, 0.06f, 4});
    const int x = static_cast<int>(under.x), y = static_cast<int>(under.y);
    int darker = 0, all = 0;
    for (int yy = y - 20; yy <= y + 20; ++yy)
        for (int xx = x - 40; xx <= x + 40; ++xx) {
            if (xx < 0 || yy < 0 || xx >= bare.width || yy >= bare.height) continue;
            ++all;
            const uint8_t *a = bare.pixel(xx, yy), *b = shaded.pixel(xx, yy);
            darker += b[0] + b[1] + b[2] < (a[0] + a[1] + a[2]) * 85 / 100;
        }
    EXPECT_GT(darker, all / 2) << darker << " of " << all;
}

TEST_F(LookTest, TheSkyFadesIntoTheHazeAtTheHorizonAndTheFogHidesTheWorldsEdge) {
    const auto& cam = camera({0, 3, -15}, {0, 2, 0}).getComponent<rut::Camera>();
    const rut::Bitmap shot = frames(2);
    const rut::RenderSettings defaults;
    const auto distance = [](const uint8_t* a, const uint8_t* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    const uint8_t sky[3] = {static_cast<uint8_t>(defaults.skyColor.r * 255 + 0.5f),
                            static_cast<uint8_t>(defaults.skyColor.g * 255 + 0.5f),
                            static_cast<uint8_t>(defaults.skyColor.b * 255 + 0.5f)};
    // The top of the screen is the sky's own colour, paler toward the horizon.
    EXPECT_LT(distance(shot.pixel(40, 3), sky), 12);
    // The grass's far edge, 240 units off, is lost in the haze: the ground there and the sky just
    // above it are one colour, with no line between.
    const Vector3 edge = cam->worldToScreenPoint({-30, 0, 240});
    ASSERT_GT(edge.z, 0);
    const int x = static_cast<int>(edge.x), y = static_cast<int>(edge.y);
    EXPECT_LT(distance(shot.pixel(x, y + 1), shot.pixel(x, y - 3)), 10);
    EXPECT_GT(distance(shot.pixel(x, y - 3), sky), 40) << "the horizon is not hazy";
}

// The sun's shadow map: a truck-sized box casts onto the road on the side away from the sun, and
// the road in the open keeps the same colour row after row (no acne stripes, no depth fighting).
TEST_F(LookTest, TheSunsShadowFallsFromTheTruckAwayFromTheSunOnAnEvenRoad) {
    renderer->setShadowMode(rut::ShadowMode::Map);
    const Vector3 truck{0, 1.3f, 6};
    const auto& cam = camera({0, 14, -2}, truck).getComponent<rut::Camera>();
    auto& box = SceneObject::create("Truck");
    box.transform().setPosition(truck);
    box.transform().setLocalScale({2.2f, 1.6f, 4});
    box.addComponent<rut::MeshRenderer>().material.color = {0.8f, 0.3f, 0.2f, 1};
    const Vector3 toSun = -engine->findObject("Sun")->transform().forward();
    ASSERT_GT(toSun.y, 0.3f);
    // The sun is on the left: the box's right-hand top edge throws its shadow onto the road to the
    // right of the box. Halfway out to it the road is in shade; the mirror point on the left is not.
    const Vector3 along = -toSun;
    ASSERT_GT(along.x, 0.2f);
    const Vector3 edge{truck.x + 1.1f, truck.y + 0.8f, truck.z};
    const Vector3 edgeShadow = edge + along * ((edge.y - 0.06f) / -along.y);
    const Vector3 shade = (edgeShadow + Vector3{edge.x, 0.06f, edge.z}) * 0.5f;
    const Vector3 sunSide{2 * truck.x - shade.x, 0.06f, shade.z};

    box.getComponent<rut::MeshRenderer>()->setEnabled(false);
    const rut::Bitmap bare = frames(2);
    box.getComponent<rut::MeshRenderer>()->setEnabled(true);
    const rut::Bitmap shot = frames(2);
    EXPECT_TRUE(renderer->shadowMapInUse());
    const auto brightness = [&](const rut::Bitmap& b, const Vector3& at) {
        const Vector3 p = cam->worldToScreenPoint(at);
        int sum = 0, n = 0;
        for (int y = static_cast<int>(p.y) - 3; y <= static_cast<int>(p.y) + 3; ++y)
            for (int x = static_cast<int>(p.x) - 3; x <= static_cast<int>(p.x) + 3; ++x, ++n) {
                const uint8_t* px = b.pixel(std::clamp(x, 0, b.width - 1), std::clamp(y, 0, b.height - 1));
                sum += px[0] + px[1] + px[2];
            }
        return sum / n;
    };
    EXPECT_LT(brightness(shot, shade), brightness(bare, shade) * 70 / 100) << "no shadow away from the sun";
    EXPECT_GT(brightness(shot, sunSide), brightness(bare, sunSide) * 95 / 100)
        << "a shadow on the sun's side";

    // Rows of open road across the screen, in front of and beyond the box: every pixel within a
    // hair of its row's first, in the picture with the shadow map as in the one without.
    for (float z : {0.5f, 2.0f, 13.0f, 18.0f}) {
        SCOPED_TRACE(z);
        const Vector3 l = cam->worldToScreenPoint({-3, 0.06f, z}), r = cam->worldToScreenPoint({3, 0.06f, z});
        const int y = static_cast<int>(l.y);
        ASSERT_GT(y, 0);
        ASSERT_LT(y, shot.height);
        for (int x = static_cast<int>(l.x) + 2; x < static_cast<int>(r.x) - 2; ++x) {
            const uint8_t *a = shot.pixel(x, y), *b = bare.pixel(x, y);
            ASSERT_LT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 12) << "x " << x;
        }
    }
}

// Where the world is drawn at less than three quarters of the window's pixels the map gives way
// to the truck's blob; where the map is on, the blob stays away, so nothing is shadowed twice.
TEST_F(LookTest, TheBlobStandsInForTheShadowMapOnlyWhereTheMapIsOff) {
    const auto& cam = camera({0, 6, -8}, {0, 0, 4}).getComponent<rut::Camera>();
    auto& truck = SceneObject::create("Truck");
    truck.transform().setPosition({0, 1.3f, 4});
    auto& blob = truck.addComponent<rut::BlobShadow>();
    blob.size = 6;
    blob.opacity = 0.9f;
    auto& body = SceneObject::create("Body");
    body.transform().setParent(&truck.transform(), false);
    body.transform().setLocalScale({2.2f, 1.2f, 4});
    body.addComponent<rut::MeshRenderer>();
    // The road beside the body on the sun's side, where the blob reaches and the sun's shadow does not.
    const Vector3 p = cam->worldToScreenPoint({-1.6f, 0.06f, 3});
    const auto blobDarkens = [&] {
        blob.setEnabled(false);
        const rut::Bitmap bare = frames(2);
        blob.setEnabled(true);
        const rut::Bitmap shot = frames(2);
        const uint8_t *a = bare.pixel(static_cast<int>(p.x), static_cast<int>(p.y)),
                      *b = shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
        return b[0] + b[1] + b[2] < (a[0] + a[1] + a[2]) * 90 / 100;
    };
    struct Case {
        float scale;
        bool map;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.75f, true}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.scale);
        renderer->setRenderScale(c.scale);
        EXPECT_EQ(blobDarkens(), !c.map);
        EXPECT_EQ(renderer->shadowMapInUse(), c.map);
    }
}

}  // namespace

// The map's cost rule, with the figures a software GL gives (world's draw with the map about 2.5 ms
// over the draw with blobs): off and on again only with room to spare, so the look never flaps.
TEST(ShadowMapCost, TheMapGoesWhereTheWorldsDrawCannotAffordItAndComesBackOnlyWithRoomToSpare) {
    constexpr double kBudget = 10;
    struct Case {
        const char* name;
        bool was, automatic;
        float scale;
        double ms;
        bool affordable;
    };
    const Case cases[] = {
        {"auto, small window, map drawn in 6 ms: kept", true, true, 1.0f, 6.0, true},
        {"auto, big window, map drawn in 9.5 ms: goes", true, true, 1.0f, 9.5, false},
        {"auto, big window, blobs in 6.8 ms: stays off", false, true, 1.0f, 6.8, false},
        {"auto, blobs in 4 ms at full scale: back", false, true, 1.0f, 4.0, true},
        {"auto, blobs in 4 ms but the view is scaled: stays off", false, true, 0.75f, 4.0, false},
        {"auto, scale below three quarters: goes", true, true, 0.7f, 5.0, false},
        {"fixed scale, map in 11 ms: kept", true, false, 1.0f, 11.0, true},
        {"fixed scale, map in 13 ms: goes", true, false, 1.0f, 13.0, false},
        {"fixed scale, blobs in 7 ms: stays off", false, false, 1.0f, 7.0, false},
        {"fixed scale, blobs in 5 ms: back", false, false, 1.0f, 5.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rut::ShadowMap::affordable(c.was, c.automatic, c.scale, c.ms, kBudget), c.affordable)
            << c.name;
}

// The automatic scale settles where the world's draw, taken to cost as its pixels do, fits the
// budget: a window within it keeps its full picture, a 1080 x 1920 one under a software GL goes as
// far down as a quarter, and a 540 x 960 one no lower than half, however slow the draw.
TEST(RenderScaleAuto, TheScaleSettlesWhereTheWorldsDrawFitsItsBudgetDownToAQuarter) {
    struct Case {
        const char* name;
        int across;          // the window's shorter side
        double fullScaleMs;  // the world's draw at the window's full size
        float settles;
    };
    const Case cases[] = {
        {"well within budget", 1080, 6.0, 1.0f},
        {"a big window, four times over", 1080, 40.0, 0.5f},
        {"a big window under a software GL", 1080, 100.0, 0.3f},
        {"slower still", 1080, 400.0, 0.25f},
        {"a small window, four times over", 540, 40.0, 0.5f},
        {"a small window, slower still", 540, 400.0, 0.5f},
        {"the window's size unknown", 0, 400.0, 0.25f},
    };
    for (const Case& c : cases) {
        rut::RenderScaleTarget t;
        t.setAsked(0);
        for (int i = 0; i < 60; ++i) {
            const double share = static_cast<double>(t.effectiveScale()) * t.effectiveScale();
            t.measured(c.fullScaleMs * share, c.across);
        }
        EXPECT_NEAR(t.effectiveScale(), c.settles, 0.051f) << c.name;
    }
}
