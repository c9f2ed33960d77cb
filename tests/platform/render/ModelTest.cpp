// The made models as the game draws them: every car variant's body is a model of its own in its
// catalogue colour that fills the rig's body box, the variants look different on screen, and the
// finish arch the level builder puts up spans the road with a chequered banner.
#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "RenderFixture.h"
#include "platform/data/Assets.h"
#include "platform/fx/Camera.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/RenderTypes.h"
#include "platform/render/GltfLoader.h"

namespace {

using nlohmann::json;
using rut::SceneObject;
using rut::Vector3;

// A missing file only records a failure here and the test goes on. Parsing is told not to throw,
// so unreadable text comes back as a discarded value, not an exception.
json readAsset(const std::string& path) {
    std::ifstream in(std::string(RUT_ASSETS_DIR) + "/" + path);
    EXPECT_TRUE(in) << path;
    return json::parse(in, nullptr, false);
}

// Looks at direct children only and returns the first match, or null when there is none. The
// pointer reaches into `node`, so it holds only while that JSON is alive and unchanged.
const json* child(const json& node, const std::string& name) {
    if (!node.contains("children")) return nullptr;
    for (const json& c : node["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

// Only the first MeshRenderer counts. An empty string means either that there is no such component
// or that it names no model.
std::string modelOf(const json& node) {
    if (!node.contains("components")) return "";
    for (const json& c : node["components"])
        if (c.value("type", "") == "MeshRenderer") return c.value("model", "");
    return "";
}

// Skips the leading character, then reads three pairs of hex digits, with red in the lowest byte
// and alpha fixed at 255, the layout compared with the mesh's vertex colours. "#ff8000" gives
// 0xff0080ff. Anything but hex digits makes stoi throw.
uint32_t packedHex(const std::string& hex) {
    const auto byte = [&](int i) {
        return static_cast<uint32_t>(std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | 0xffu << 24;
}

// `body` is a copy because the template it comes from is parsed and dropped within one turn of the
// loop in variants().
struct Variant {
    std::string templatePath, color, model;
    json body;
};

// Follows each mod in the catalogue to its template, then to the "Body" child and its "BodyShell".
// A template without a body is left out. One whose shell is missing stays in with an empty model,
// so that the test of the bodies reports it.
std::vector<Variant> variants() {
    std::vector<Variant> out;
    const json catalogue = readAsset("catalogues/cars.json");
    for (const json& car : catalogue["cars"])
        for (const json& mod : car["mods"]) {
            Variant v{mod["template"], mod["carImg"]["color"], "", nullptr};
            const json t = readAsset(v.templatePath);
            const json* body = child(t, "Body");
            if (!body) continue;
            v.body = *body;
            if (const json* shell = child(*body, "BodyShell")) v.model = modelOf(*shell);
            out.push_back(v);
        }
    return out;
}

class ModelTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be checked again before any scene object is made.
        if (IsSkipped() || HasFatalFailure()) return;
        rut::Assets::setRoot(RUT_ASSETS_DIR);
        auto& sun = SceneObject::create("Sun");
        sun.transform().setEulerAngles({50, 30, 0});
        sun.addComponent<rut::Light>();
    }
    const rut::Camera& camera(const Vector3& at, const Vector3& lookAt) {
        auto& cam = SceneObject::create("Camera");
        cam.transform().setPosition(at);
        cam.transform().lookAt(lookAt);
        auto& c = cam.addComponent<rut::Camera>();
        c.isMain = true;
        return c;
    }
    // Takes only the model's path and a position, with no rotation or scale from the template. The
    // object is returned so that a caller can destroy it before drawing the next.
    SceneObject& drawn(const std::string& model, const Vector3& at = {}) {
        auto& o = SceneObject::create("Model");
        o.transform().setPosition(at);
        o.addComponent<rut::MeshRenderer>().model = model;
        return o;
    }
};

TEST_F(ModelTest, EveryVariantsBodyIsAModelOfItsOwnFillingTheBodyBoxInItsColour) {
    const std::vector<Variant> all = variants();
    // Without a least count, an empty catalogue would pass, as the loop below would have nothing
    // to check.
    ASSERT_GE(all.size(), 7u);
    std::set<std::string> models;
    for (const Variant& v : all) {
        SCOPED_TRACE(v.templatePath);
        ASSERT_FALSE(v.model.empty()) << "the body shell is drawn from a model";
        EXPECT_TRUE(models.insert(v.model).second) << "each variant has its own";
        rut::MeshData mesh;
        std::string error;
        ASSERT_TRUE(rut::loadGltf(std::string(RUT_ASSETS_DIR) + "/" + v.model, mesh, error)) << error;
        // The bounds start inside out, so the first vertex replaces both.
        Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        std::map<uint32_t, float> colours;  // surface by colour
        for (const rut::Vertex& p : mesh.vertices) {
            lo = {std::min(lo.x, p.position.x), std::min(lo.y, p.position.y), std::min(lo.z, p.position.z)};
            hi = {std::max(hi.x, p.position.x), std::max(hi.y, p.position.y), std::max(hi.z, p.position.z)};
        }
        // Written as i + 2 < size so that an empty index list cannot wrap the unsigned size below
        // zero.
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const rut::Vertex& a = mesh.vertices[mesh.indices[i]];
            const Vector3 e1 = mesh.vertices[mesh.indices[i + 1]].position - a.position;
            const Vector3 e2 = mesh.vertices[mesh.indices[i + 2]].position - a.position;
            // Half the cross product's length is the triangle's area: edges of 2 and 3 at right
            // angles add 3. Weighing by area keeps many tiny triangles from outvoting one large
            // panel. The whole triangle goes to its first corner's colour.
            colours[a.color] += Vector3::cross(e1, e2).magnitude() / 2;
        }
        // The collider box the body shell stands for, in the body's axes.
        json box;
        for (const json& c : v.body["components"])
            if (c["type"] == "BoxCollider") box = c;
        ASSERT_TRUE(box.is_object());
        for (int k = 0; k < 3; ++k) {
            // With centre 0 and size 2, the low side must lie between -1.45 and -0.99 and the high
            // side between 0.99 and 1.45, or up to 2.1 on the y axis.
            const float centre = box["center"][k], half = box["size"][k].get<float>() / 2;
            EXPECT_LE((&lo.x)[k], centre - half + 0.01f) << "axis " << k;
            EXPECT_GE((&hi.x)[k], centre + half - 0.01f) << "axis " << k;
            // Nothing reaches much past it but the cab and its bars above, bumpers, flares and the
            // chassis.
            const float past[3] = {0.45f, 1.1f, 0.45f};
            EXPECT_GT((&lo.x)[k], centre - half - 0.45f) << "axis " << k;
            EXPECT_LT((&hi.x)[k], centre + half + past[k]) << "axis " << k;
        }
        const auto most = std::max_element(colours.begin(), colours.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(most->first, packedHex(v.color))
            << "most of its surface is the variant's colour " << v.color;
    }
}

TEST_F(ModelTest, TheVariantsBodiesLookDifferentOnScreen) {
    const std::vector<Variant> all = variants();
    camera({4.5f, 2.5f, 5}, {0, 0.3f, 0});
    // The scene with no model in it, from the same camera, is the baseline for how much of the
    // screen each body covers.
    const rut::Bitmap empty = frames(2);
    std::vector<rut::Bitmap> shots;
    for (const Variant& v : all) {
        SceneObject& o = drawn(v.model);
        shots.push_back(frames(2));
        // Removed at once, so that the next picture holds one model only.
        engine->destroyImmediate(o);
    }
    const auto differing = [](const rut::Bitmap& a, const rut::Bitmap& b) {
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const uint8_t *p = a.pixel(x, y), *q = b.pixel(x, y);
                // The three channel differences are summed: 10 on each makes 30 and is ignored, 15
                // on each makes 45 and counts.
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40) ++n;
            }
        return n;
    };
    for (size_t i = 0; i < all.size(); ++i) {
        const int covered = differing(empty, shots[i]);
        EXPECT_GT(covered, empty.width * empty.height / 20) << all[i].templatePath << " is drawn";
        // Each pair is compared once. The bar scales with the size on screen: a body covering 6000
        // pixels must differ from each earlier one in more than 600.
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT(differing(shots[i], shots[j]), covered / 10)
                << all[i].templatePath << " and " << all[j].templatePath << " look alike";
    }
}

TEST_F(ModelTest, TheFinishArchSpansTheRoadWithAChequeredBanner) {
    // The finish as the level builder writes it, on a road of the level's width along z.
    const json scene = readAsset("scenes/Level1.json");
    json finish, road;
    for (const json& o : scene["objects"]) {
        if (o["name"] == "Finish") finish = o;
        if (o["name"] == "Road") road = o;
    }
    // Both start as null JSON, so a name not found in the scene stops the test here.
    ASSERT_TRUE(finish.is_object() && road.is_object());
    // The width is taken from the road's first component, so that one has to be the component
    // carrying it.
    const float width = road["components"][0]["width"];
    const json* arch = child(finish, "FinishArch");
    const json* banner = child(finish, "FinishMarker");
    ASSERT_TRUE(arch && banner);
    auto& ground = SceneObject::create("Ground");
    ground.transform().setPosition({-40, 0, -20});
    auto& t = ground.addComponent<rut::TerrainRenderer>();
    t.columns = t.rows = 5;
    t.size = {80, 120};
    // One height for each grid point, 5 x 5 = 25, all zero for flat ground.
    t.heights.assign(25, 0.0f);
    t.material.color = {0.35f, 0.55f, 0.25f, 1};
    auto& strip = SceneObject::create("Road").addComponent<rut::RoadRenderer>();
    strip.points = {{0, 0, -20}, {0, 0, 80}};
    strip.width = width;
    strip.lift = 0.06f;
    strip.material.color = {0.55f, 0.42f, 0.3f, 1};
    const float at = 20;
    drawn(modelOf(*arch), {0, 0, at});
    drawn(modelOf(*banner), {0, 0, at});
    const rut::Camera& cam = camera({0, 2.5f, at - 45}, {0, 3, at});
    const rut::Bitmap shot = frames(2);

    // The road's edges at the arch's own distance, so their screen columns can be compared
    // directly with the banner and posts.
    const Vector3 left = cam.worldToScreenPoint({-width / 2, 0, at});
    const Vector3 right = cam.worldToScreenPoint({width / 2, 0, at});
    // The banner: dark and light squares right across the road.
    const int bannerY = static_cast<int>(cam.worldToScreenPoint({0, 4.6f, at}).y);
    const int x0 = static_cast<int>(left.x), x1 = static_cast<int>(right.x);
    ASSERT_GT(x1 - x0, 40) << "the road is in view";
    const int span = x1 - x0;
    // A single row of pixels is sampled. Mid greys and strong tints count as neither dark nor
    // light, so a plain banner fails one of the two checks. Across 200 pixels, each kind needs
    // more than 40.
    const int dark = countPixels(shot, x0, bannerY, x1, bannerY + 1,
                                 [](const uint8_t* p) { return p[0] + p[1] + p[2] < 150; });
    const int light = countPixels(shot, x0, bannerY, x1, bannerY + 1,
                                  [](const uint8_t* p) { return p[0] > 170 && p[1] > 170 && p[2] > 170; });
    EXPECT_GT(dark, span / 5);
    EXPECT_GT(light, span / 5);
    // Its posts stand beyond the road's edges, none on it.
    const auto red = [](const uint8_t* p) { return p[0] > 120 && p[1] < 80 && p[2] < 80; };
    // Heights from 0.5 to 3.5 stay above the ground and below the banner row sampled at 4.6.
    const int postY0 = static_cast<int>(cam.worldToScreenPoint({0, 3.5f, at}).y);
    const int postY1 = static_cast<int>(cam.worldToScreenPoint({0, 0.5f, at}).y);
    const int y0 = std::min(postY0, postY1), y1 = std::max(postY0, postY1);
    EXPECT_GT(countPixels(shot, 0, y0, x0, y1, red), 20) << "a post on the left";
    EXPECT_GT(countPixels(shot, x1, y0, shot.width, y1, red), 20) << "a post on the right";
    EXPECT_EQ(countPixels(shot, x0, y0, x1, y1, red), 0) << "nothing of the arch stands on the road";
}

}  // namespace
