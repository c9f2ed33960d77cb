#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "e2e/GameBinary.h"

// The built-in driver: its finger geometry, and the real binary playing the whole play order.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The wheel's own reading of a finger move, as SteerNew turns it: the unsigned angle from
// screen-up, added on the right half and taken away on the left, nothing inside 20 pixels.
float turnOf(const rut::Vector2& centerPx, const rut::Vector2& fromPx, const rut::Vector2& toPx) {
    auto unsignedAngle = [&](const rut::Vector2& p) {
        const float x = p.x - centerPx.x, y = centerPx.y - p.y;  // y up
        const float len = std::sqrt(x * x + y * y);
        return len < 1e-6f ? 0.0f : std::acos(std::clamp(y / len, -1.0f, 1.0f)) * 57.29578f;
    };
    const rut::Vector2 d = toPx - centerPx;
    if (d.sqrMagnitude() < 400.0f) return 0.0f;
    const float delta = unsignedAngle(toPx) - unsignedAngle(fromPx);
    return toPx.x > centerPx.x ? delta : -delta;
}

TEST(AutopilotSteering, TheFingerPathTurnsTheWheelByTheWantedAngle) {
    const rut::Vector2 center{170, 700};
    const float radius = 66;
    struct Case {
        float from, to;
    };
    // Within a half, across straight up, across straight down, several half turns, and an aim on the line.
    const Case cases[] = {{10, 60},    {-30, -100}, {20, -40},   {-50, 70}, {150, 200},
                          {-170, 170}, {30, 400},   {100, -260}, {5, 0},    {-90, 180}};
    for (const Case& c : cases) {
        float turned = 0;
        rut::Vector2 at = Autopilot::fingerAt(center, radius, c.from);
        for (float a : Autopilot::fingerPath(c.from, c.to)) {
            const rut::Vector2 next = Autopilot::fingerAt(center, radius, a);
            EXPECT_NEAR(rut::Vector2::distance(next, center), radius, 1e-3f);
            turned += turnOf(center, at, next);
            at = next;
        }
        // Each crossing of the vertical line costs at most a degree; an aim on it, half a degree.
        const float crossings = std::floor(std::fabs(c.to - c.from) / 180.0f) + 1.0f;
        EXPECT_NEAR(turned, c.to - c.from, crossings * 1.0f + 0.01f) << c.from << " -> " << c.to;
    }
}

TEST(AutopilotSteering, TheFingerStartsClockwiseFromTheTopOfTheWheel) {
    const rut::Vector2 center{100, 200};
    const rut::Vector2 top = Autopilot::fingerAt(center, 50, 0);
    const rut::Vector2 right = Autopilot::fingerAt(center, 50, 90);
    EXPECT_NEAR(top.x, 100, 1e-4f);
    EXPECT_NEAR(top.y, 150, 1e-4f);  // window pixels grow downwards
    EXPECT_NEAR(right.x, 150, 1e-4f);
    EXPECT_NEAR(right.y, 200, 1e-4f);
}

TEST(AutopilotSteering, WantedAngleIsProportionalAndClamped) {
    EXPECT_FLOAT_EQ(Autopilot::wantedWheelAngle(0, 120), 0);
    EXPECT_GT(Autopilot::wantedWheelAngle(5, 120), 0);  // aim to the right: clockwise
    EXPECT_FLOAT_EQ(Autopilot::wantedWheelAngle(10, 120), 2 * Autopilot::wantedWheelAngle(5, 120));
    EXPECT_FLOAT_EQ(Autopilot::wantedWheelAngle(-10, 120), -Autopilot::wantedWheelAngle(10, 120));
    EXPECT_LE(Autopilot::wantedWheelAngle(170, 120), 120);
    EXPECT_EQ(Autopilot::wantedWheelAngle(170, 120), -Autopilot::wantedWheelAngle(-170, 120));
}

TEST(AutopilotSteering, ProgressLineReadsAtAGlance) {
    Autopilot::RunReport r;
    r.run = 3;
    r.scene = "Level1";
    r.won = true;
    r.time = 31.24f;
    r.fuelShare = 0.68f;
    r.coins = 7;
    r.hasRival = true;
    r.rivalDistance = 142.4f;
    r.courseLength = 150.0f;
    EXPECT_EQ(Autopilot::progressLine(r),
              "run 3  Level1  won   time 31.2 s  fuel 68%  coins 7  rival 142/150 m");
}

json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

// The scene names of the play order: the home scene's level string, indices into the catalogue.
std::vector<std::string> playOrder() {
    const fs::path assets = RUT_ASSETS_DIR;
    const json build = readJson(assets / "scenes/build.json");
    std::string levelString;
    std::string catalogue;
    const json home = readJson(assets / build["scenes"][0].get<std::string>());
    for (const json& o : home["objects"])
        for (const json& c : o.value("components", json::array()))
            if (c.value("type", "") == "MainManager") {
                levelString = c.value("remoteLevelString", "");
                catalogue = c.value("container", "");
            }
    const json levels = readJson(assets / catalogue)["levels"];
    std::vector<std::string> out;
    std::stringstream ss(levelString);
    for (std::string piece; std::getline(ss, piece, ',');) {
        const std::string path = levels.at(std::stoul(piece))["sceneAsset"]["m_ScenePath"].get<std::string>();
        out.push_back(fs::path(path).stem().string());
    }
    return out;
}

json levelScene(const std::string& scene) {
    return readJson(fs::path(RUT_ASSETS_DIR) / "scenes" / (scene + ".json"));
}

// Whether the level scene places any of the obstacles on the bump layer.
bool hasObstacles(const std::string& scene) {
    const json level = levelScene(scene);
    for (const json& o : level["objects"])
        for (const char* t : {"LowLog", "Rock", "Barrel"})
            if (o.value("template", "").find(std::string("/") + t + ".json") != std::string::npos)
                return true;
    return false;
}

// Whether the level's description came from the level generator.
bool isGenerated(const std::string& scene) {
    const fs::path desc = fs::path(RUT_ASSETS_DIR) / "levels" / (scene + ".json");
    return fs::exists(desc) && readJson(desc).contains("generated");
}

float fuelOf(const std::string& scene) {
    const json level = levelScene(scene);
    for (const json& o : level["objects"])
        for (const json& c : o.value("components", json::array()))
            if (c.value("type", "") == "Level") return c.value("fuelTimeMax", 0.0f);
    return 0;
}

struct Line {
    int run = 0;
    std::string scene;
    bool won = false;
    double time = 0;
    int fuel = 0;
    int coins = 0;
    double rival = 0;
    double course = 0;
};

// Parses the autopilot's progress lines.
std::vector<Line> runLines(const std::string& out) {
    std::vector<Line> lines;
    std::stringstream ss(out);
    for (std::string l; std::getline(ss, l);) {
        Line line;
        char scene[64] = {}, result[8] = {};
        if (std::sscanf(l.c_str(), "run %d %63s %7s time %lf s fuel %d%% coins %d rival %lf/%lf m", &line.run,
                        scene, result, &line.time, &line.fuel, &line.coins, &line.rival, &line.course) != 8)
            continue;
        line.scene = scene;
        line.won = std::string(result) == "won";
        lines.push_back(line);
    }
    return lines;
}

// What a won run must show, on any level.
void expectAWorthyWin(const Line& l, bool rivalAtFullPace = true) {
    EXPECT_LT(l.fuel, 100) << l.scene;
    // A generated level's fuel leaves the margin it was fitted for, neither lavish nor bare.
    if (isGenerated(l.scene)) {
        EXPECT_GE(l.fuel, 70) << l.scene;
        EXPECT_LE(l.fuel, 92) << l.scene;
    }
    // Game time, not speed: a clean drive stays within the band a level is made for.
    EXPECT_GE(l.time, 25) << l.scene;
    EXPECT_LE(l.time, 90) << l.scene;
    EXPECT_GE(l.coins, 10) << l.scene;
    // The race is worth having: at the level number the play order gives, the rival is close behind
    // (or ahead) when the autopilot crosses the line. After a lost run the rival runs slower.
    if (rivalAtFullPace) {
        EXPECT_LE(l.course - l.rival, 20) << l.scene;
    }
}

// Every level at its own play position and level number, on a fresh install, one case a level so
// they run side by side: the autopilot wins it within its fuel.
class AutopilotLevel : public ::testing::TestWithParam<size_t> {};

TEST_P(AutopilotLevel, TheAutopilotWinsItWithinItsFuelWithTheRivalClose) {
    const std::vector<std::string> order = playOrder();
    const size_t i = GetParam();
    if (i >= order.size()) GTEST_SKIP() << "the play order has " << order.size() << " levels";
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("ruttrack-level-" + std::to_string(getpid()) + "-" + std::to_string(i));
    fs::remove_all(dir);
    const int seconds = static_cast<int>(fuelOf(order[i])) + 20;
    const e2etest::RunResult run =
        e2etest::runGame("--headless --autopilot --pref scene=int:" + std::to_string(i) +
                         " --pref gamelevel=int:" + std::to_string(i + 1) + " --seconds " +
                         std::to_string(seconds) + " --data-dir " + (dir / "data").string());
    ASSERT_EQ(run.code, 0) << run.out;
    const std::vector<Line> lines = runLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.out;
    const Line& l = lines.front();
    std::cout << "autopilot " << l.scene << ": " << (l.won ? "won" : "lost") << " in " << l.time
              << " s, fuel " << l.fuel << "%, coins " << l.coins << ", rival at " << l.rival << " of "
              << l.course << " m\n";
    EXPECT_EQ(l.scene, order[i]);
    EXPECT_TRUE(l.won) << run.out;
    if (l.won) expectAWorthyWin(l);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, AutopilotLevel, ::testing::Range<size_t>(0, 24),
                         [](const auto& info) { return "Level" + std::to_string(info.param + 1); });

// With no display to open, the game plays its demo: the autopilot goes once through the play order
// and the game quits with a summary. A lost run is replayed, as a player would; over twenty-four
// levels one truck's drive, after all the runs before it, may go wide where the same level on its
// own is won (each level's own case above holds that), so the demo is held to winning nearly all.
TEST(AutopilotRun, TheWindowlessDemoPlaysThePlayOrderOnceWinningWithinItsFuelAndQuits) {
    const std::vector<std::string> order = playOrder();
    ASSERT_FALSE(order.empty());
    const fs::path dir = fs::path(::testing::TempDir()) / ("ruttrack-autopilot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path tracePath = dir / "t.jsonl";
    const e2etest::RunResult run = e2etest::runGame(
        "--data-dir " + (dir / "data").string() + " --trace " + tracePath.string() + " --trace-every 20",
        "timeout 900 env -u DISPLAY -u WAYLAND_DISPLAY ");
    const std::string& out = run.out;
    EXPECT_EQ(run.code, 0) << out;
    EXPECT_NE(out.find("running headless"), std::string::npos) << out;
    const std::vector<Line> lines = runLines(out);
    ASSERT_EQ(lines.size(), order.size()) << out;
    const auto wins = std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.won; });
    const std::string summary = "one pass: " + std::to_string(order.size()) + " runs for " +
                                std::to_string(order.size()) + " levels, " + std::to_string(wins) + " won, " +
                                std::to_string(order.size() - wins) + " lost";
    EXPECT_NE(out.find(summary), std::string::npos) << out;
    EXPECT_GE(wins, static_cast<long>(order.size()) - 1) << out;
    // The runs follow the play order, a lost level played again.
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        std::cout << "autopilot " << l.scene << ": " << (l.won ? "won" : "lost") << " in " << l.time
                  << " s, fuel " << l.fuel << "%, coins " << l.coins << ", rival at " << l.rival << " of "
                  << l.course << " m\n";
        EXPECT_EQ(l.run, static_cast<int>(i) + 1);
        ASSERT_LT(at, order.size());
        EXPECT_EQ(l.scene, order[at]);
        if (l.won) {
            expectAWorthyWin(l, i == 0 || lines[i - 1].won);
            ++at;
        }
    }

    // The trace agrees: each level won showed its win panel, the tank never ran dry.
    std::vector<json> trace;
    std::ifstream in(tracePath);
    for (std::string l; std::getline(in, l);) trace.push_back(json::parse(l));
    ASSERT_FALSE(trace.empty());
    for (size_t k = 0; k < at; ++k) {
        bool won = false;
        for (const json& t : trace) won = won || (t["scene"] == order[k] && t["ui"].contains("WinPanel"));
        EXPECT_TRUE(won) << order[k] << ": no win panel in the trace";
    }
    for (const json& t : trace)
        if (t["ui"].contains("FuelGauge")) {
            EXPECT_GT(t["ui"]["FuelGauge"]["fill"].get<double>(), 0.0) << "frame " << t["frame"];
        }
    // The body's hard knocks against the course's obstacles gave the heavy feedback somewhere.
    int hardBumps = 0;
    for (const json& t : trace)
        for (const json& l : t.value("log", json::array()))
            if (l.value("text", "").find("hard bump") != std::string::npos) {
                ++hardBumps;
                EXPECT_TRUE(hasObstacles(t["scene"].get<std::string>())) << t["scene"];
            }
    EXPECT_GE(hardBumps, 1);
    // Every win moved the stored level on.
    EXPECT_EQ(trace.back()["prefs"].value("gamelevel", 1), static_cast<int>(wins) + 1);
    fs::remove_all(dir);
}

// From the third level on the race line bends round what a straight drive runs into: holding the gas
// with the wheel centred for the whole tank wins none of them. One case a level, so they run side by
// side.
class AutopilotStraight : public ::testing::TestWithParam<size_t> {};

TEST_P(AutopilotStraight, HoldingTheGasWithTheWheelStraightDoesNotWin) {
    const std::vector<std::string> order = playOrder();
    const size_t i = GetParam();
    if (i >= order.size()) GTEST_SKIP() << "the play order has " << order.size() << " levels";
    SCOPED_TRACE(order[i]);
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("ruttrack-straight-" + std::to_string(getpid()) + "-" + std::to_string(i));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "straight.json";
    std::ofstream(script)
        << R"([{"frame": 12, "click": "TapToStartButton"}, {"frame": 20, "pointerDown": "SteeringWheel"}])";
    const fs::path data = dir / "data", tracePath = dir / "t.jsonl";
    const int seconds = static_cast<int>(fuelOf(order[i])) + 10;
    const e2etest::RunResult run =
        e2etest::runGame("--headless --pref scene=int:" + std::to_string(i) +
                         " --pref gamelevel=int:" + std::to_string(i + 1) + " --seconds " +
                         std::to_string(seconds) + " --script " + script.string() + " --data-dir " +
                         data.string() + " --trace " + tracePath.string() + " --trace-every 15");
    ASSERT_EQ(run.code, 0) << run.out;
    std::ifstream in(tracePath);
    bool sawLevel = false, won = false;
    for (std::string l; std::getline(in, l);) {
        const json t = json::parse(l);
        sawLevel |= t["scene"] == order[i];
        won |= t["ui"].contains("WinPanel");
    }
    EXPECT_TRUE(sawLevel);
    EXPECT_FALSE(won);
    fs::remove_all(dir);
}

// Play positions 2 (the third level) to 23; a shorter play order skips the rest.
INSTANTIATE_TEST_SUITE_P(FromTheThirdLevel, AutopilotStraight, ::testing::Range<size_t>(2, 24),
                         [](const auto& info) { return "Level" + std::to_string(info.param + 1); });

}  // namespace
