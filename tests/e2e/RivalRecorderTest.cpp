#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"
#include "platform/anim/AnimationClip.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

// The rival recorder through the real binary: a won drive becomes a clip the game reads and that
// retraces the player's car; a run that does not end in a win leaves the target alone.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using rut::Quaternion;
using rut::Vector3;

using Result = e2etest::RunResult;
Result runBinary(const std::string& args) { return e2etest::runGame(args); }

json readJsonAt(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

fs::path freshDir(const std::string& name) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("ruttrack-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The first scene of the play order, as the game picks it on a fresh install.
std::string firstLevel() {
    const fs::path assets = RUT_ASSETS_DIR;
    const json build = readJsonAt(assets / "scenes/build.json");
    const json home = readJsonAt(assets / build["scenes"][0].get<std::string>());
    for (const json& o : home["objects"])
        for (const json& c : o.value("components", json::array()))
            if (c.value("type", "") == "MainManager") {
                const json levels = readJsonAt(assets / c["container"].get<std::string>())["levels"];
                const int first = std::stoi(c["remoteLevelString"].get<std::string>());
                return fs::path(levels.at(first)["sceneAsset"]["m_ScenePath"].get<std::string>())
                    .stem()
                    .string();
            }
    return "";
}

Vector3 vec(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }

struct Pose {
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    Vector3 apply(const Vector3& p) const { return position + rotation * p; }
    Pose then(const Pose& local) const { return {apply(local.position), rotation * local.rotation}; }
};

Pose localPose(const json& o) {
    Pose p;
    if (o.contains("position")) p.position = vec(o["position"]);
    if (o.contains("rotation")) p.rotation = Quaternion::euler(vec(o["rotation"]));
    return p;
}

// The world pose of the scene object with this name (top-level objects and their children), and
// the object itself.
bool findPose(const json& objects, const std::string& name, const Pose& parent, Pose& out,
              const json** found = nullptr) {
    for (const json& o : objects) {
        const Pose here = parent.then(localPose(o));
        if (o.value("name", "") == name) {
            out = here;
            if (found) *found = &o;
            return true;
        }
        if (o.contains("children") && findPose(o["children"], name, here, out, found)) return true;
    }
    return false;
}

TEST(RivalRecorder, AWonDriveBecomesAClipThatRetracesThePlayersCar) {
    const std::string level = firstLevel();
    ASSERT_FALSE(level.empty());
    const fs::path dir = freshDir("rival-rec");
    const fs::path clipPath = dir / (level + "_ai_1.json");
    const fs::path tracePath = dir / "trace.jsonl";
    const Result r = runBinary("--headless --seconds 600 --data-dir " + (dir / "data").string() +
                               " --pref scene=int:0 --record-rival " + clipPath.string() + " --trace " +
                               tracePath.string());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("rival clip  " + level), std::string::npos) << r.out;
    // Written in place through a temporary file that is gone.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path() == clipPath || e.path() == tracePath || e.path() == dir / "data") << e.path();

    // The game's own reader takes it without a complaint.
    const json j = readJsonAt(clipPath);
    std::vector<rut::LoadError> errors;
    rut::LoadContext ctx(clipPath.string(), errors);
    std::shared_ptr<rut::AnimationClip> clip;
    rut::FieldTraits<std::shared_ptr<rut::AnimationClip>>::read(clip, j, ctx);
    ASSERT_TRUE(errors.empty()) << errors[0].reason;
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->frameRate, 10);
    const rut::TransformTrack* car = nullptr;
    for (const auto& t : clip->tracks)
        if (t.path == "Car") car = &t;
    ASSERT_TRUE(car);
    ASSERT_GE(car->position.size(), 2u);
    ASSERT_EQ(car->rotation.size(), car->position.size());
    for (const json& key : j["tracks"][0]["rotation"]) EXPECT_EQ(key.size(), 5u) << "a quaternion key";
    for (size_t k = 0; k < car->position.size(); ++k) {
        EXPECT_NEAR(car->position[k].time, k * 0.1f, 1e-4f);
        EXPECT_EQ(car->rotation[k].time, car->position[k].time);
    }
    EXPECT_FLOAT_EQ(clip->length, car->position.back().time);

    // The clip runs from the tap to start to the finish, as the run's trace saw them.
    std::vector<json> trace;
    std::ifstream in(tracePath);
    for (std::string l; std::getline(in, l);) trace.push_back(json::parse(l));
    double tapTime = -1;
    bool tapShown = false;
    for (const json& t : trace) {
        const bool shows = t["ui"].contains("TapToStartButton");
        if (tapShown && !shows && t["scene"] == level) {
            tapTime = t["time"].get<double>();
            break;
        }
        tapShown = tapShown || shows;
    }
    ASSERT_GE(tapTime, 0) << "no tap to start in the trace";
    EXPECT_NEAR(clip->length, trace.back()["time"].get<double>() - tapTime, 0.02);

    // Played back on the rival, the car starts at the level's start and ends at its finish.
    const json scene = readJsonAt(fs::path(RUT_ASSETS_DIR) / "scenes" / (level + ".json"));
    json levelComp;
    for (const json& o : scene["objects"])
        for (const json& c : o.value("components", json::array()))
            if (c.value("type", "") == "Level") levelComp = c;
    ASSERT_TRUE(levelComp.is_object());
    // The rival's animator is on the first child of the level's rival transform.
    Pose rivalHolder, rivalParent, start, finish;
    const json* holder = nullptr;
    ASSERT_TRUE(
        findPose(scene["objects"], levelComp["aiCarTransform"].get<std::string>(), {}, rivalHolder, &holder));
    ASSERT_TRUE(holder->contains("children") && !(*holder)["children"].empty());
    rivalParent = rivalHolder.then(localPose((*holder)["children"][0]));
    ASSERT_TRUE(findPose(scene["objects"], levelComp["startPos"].get<std::string>(), {}, start));
    ASSERT_TRUE(findPose(scene["objects"], levelComp["finalPos"].get<std::string>(), {}, finish));
    auto world = [&](size_t k) { return rivalParent.then({car->position[k].value, car->rotation[k].value}); };
    EXPECT_LT(Vector3::distance(world(0).position, start.position), 0.01f);
    const Vector3 end = world(car->position.size() - 1).position;
    EXPECT_LT(std::hypot(end.x - finish.position.x, end.z - finish.position.z), 8.0f)
        << "ends at " << end.x << ", " << end.z;

    // Every key sits on the player's car at that moment: the traced body, as far above the car's
    // origin as it stood at the start. The rival copies once per physics step, so it trails by one.
    std::map<long long, Vector3> body;  // by frame from the tap, at 60 frames a second
    for (const json& t : trace)
        if (t.contains("car") && t["scene"] == level)
            body[std::llround((t["time"].get<double>() - tapTime) * 60)] = vec(t["car"]["position"]);
    ASSERT_TRUE(body.count(0));
    const Vector3 bodyOffset = Quaternion::inverse(world(0).rotation) * (body[0] - world(0).position);
    float worst = 0;
    for (size_t k = 0; k < car->position.size(); ++k) {
        auto it = body.find(static_cast<long long>(k) * 6);
        if (it == body.end()) continue;
        worst = std::max(worst, Vector3::distance(world(k).apply(bodyOffset), it->second));
    }
    EXPECT_LT(worst, 0.35f);
    fs::remove_all(dir);
}

TEST(RivalRecorder, ARunThatIsNotWonWritesNothingAndFails) {
    struct Case {
        const char* what;
        const char* args;
        const char* reason;
    };
    const Case cases[] = {
        // An allowance far below nothing: the tank is empty at the first touch of the gas.
        {"an empty tank", "--seconds 600 --pref gamelevel=int:1 --pref GetFuelMultiplierForLevel_1=int:-1000",
         "the run was lost"},
        {"too little time to finish", "--seconds 3", "did not end"},
    };
    for (const Case& c : cases) {
        const fs::path dir = freshDir("rival-lost");
        const fs::path clipPath = dir / "clip.json";
        {
            std::ofstream old(clipPath);
            old << "the earlier clip";
        }
        const Result r = runBinary(std::string("--headless ") + c.args + " --data-dir " +
                                   (dir / "data").string() + " --record-rival " + clipPath.string());
        EXPECT_NE(r.code, 0) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("no rival clip written"), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << c.what << "\n" << r.out;
        std::ifstream in(clipPath);
        std::stringstream kept;
        kept << in.rdbuf();
        EXPECT_EQ(kept.str(), "the earlier clip") << c.what;
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_TRUE(e.path() == clipPath || e.path() == dir / "data") << c.what << ": " << e.path();
        fs::remove_all(dir);
    }
}

}  // namespace
