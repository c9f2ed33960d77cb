// Whole runs through the real binary: driving burns fuel and moves the progress along, a win pays
// and goes on to the next level, a lost run pays and replays the same one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class runHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            fs::path(::testing::TempDir()) /
            ("ruttrack-run-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays the script headless with a trace every `every` frames; returns the trace lines.
    std::vector<json> play(const std::string& script, const std::string& extra = "", int every = 5) {
        std::ofstream(dir / "s.json") << script;
        const e2etest::RunResult r =
            e2etest::runGame("--headless --data-dir " + (dir / "data").string() + " --script " +
                             (dir / "s.json").string() + " --trace " + (dir / "t.jsonl").string() +
                             " --trace-every " + std::to_string(every) + " " + extra);
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string& out = r.out;
        std::vector<json> lines;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        EXPECT_FALSE(lines.empty()) << out;
        return lines;
    }
    // The first trace line on which the UI object `name` is shown, or null.
    static const json* firstShowing(const std::vector<json>& t, const std::string& name) {
        for (const json& l : t)
            if (l["ui"].contains(name)) return &l;
        return nullptr;
    }
    static std::string text(const json& line, const std::string& name) {
        return line["ui"].contains(name) ? line["ui"][name].value("text", "") : "<hidden>";
    }
    static int pref(const json& line, const std::string& key) { return line["prefs"].value(key, -999); }

    fs::path dir;
};

TEST_F(runHeadless, HoldingTheWheelBurnsFuelAndMovesTheProgressAlong) {
    auto t = play(R"([
        {"frame": 15, "click": "TapToStartButton"},
        {"frame": 20, "pointerDown": "SteeringWheel"},
        {"frame": 200, "pointerUp": "SteeringWheel"},
        {"frame": 260, "quit": true}
    ])");
    std::vector<double> fill, progress;
    std::vector<int> frame;
    for (const json& l : t) {
        if (!l["ui"].contains("FuelGauge") || l.value("final", false)) continue;
        frame.push_back(l["frame"]);
        fill.push_back(l["ui"]["FuelGauge"]["fill"]);
        progress.push_back(l["ui"]["ProgressSlider"]["value"]);
    }
    ASSERT_GT(frame.size(), 40u);
    // Script actions come before their frame runs: the gas is held through frames 20 to 199.
    double heldFill = -1, heldProgress = -1;
    for (size_t i = 1; i < frame.size(); ++i) {
        if (frame[i] < 20) {
            EXPECT_EQ(fill[i], 1.0) << "frame " << frame[i];
        } else if (frame[i] <= 200) {
            EXPECT_LT(fill[i], fill[i - 1]) << "frame " << frame[i];
            EXPECT_GE(progress[i], progress[i - 1]) << "frame " << frame[i];
            heldFill = fill[i];
            heldProgress = progress[i];
        } else {
            EXPECT_EQ(fill[i], heldFill) << "frame " << frame[i] << ": no gas, no fuel";
        }
    }
    // Three seconds of gas out of Level1's 45.
    EXPECT_NEAR(heldFill, 1.0 - 3.0 / 45.0, 0.005);
    EXPECT_GT(heldProgress, progress.front() + 0.1);
    EXPECT_EQ(t.back()["scene"], "Level1");
}

// The win panel's reward counts up on the screen over about a second, while the trace reports the
// true figure from the first line the panel shows.
TEST_F(runHeadless, TheWinPanelsRewardCountsUpToTheFigureWhileTheTraceKeepsTheTrueOne) {
    auto t = play(R"([
        {"frame": 15, "click": "TapToStartButton"},
        {"frame": 20, "key": "P"},
        {"frame": 200, "quit": true}
    ])",
                  "", 1);
    std::vector<int> shown;
    int lines = 0, after = 0;
    for (const json& l : t) {
        if (!l["ui"].contains("WinEarnedValue")) continue;
        ++lines;
        const json& e = l["ui"]["WinEarnedValue"];
        EXPECT_EQ(e.value("text", ""), "42") << "frame " << l["frame"];
        if (e.contains("shown"))
            shown.push_back(std::stoi(e["shown"].get<std::string>()));
        else if (!shown.empty())
            ++after;
    }
    ASSERT_GT(lines, 0) << "the win panel shows";
    ASSERT_GE(shown.size(), 40u) << "about a second of counting";
    EXPECT_LE(shown.size(), 75u);
    EXPECT_LT(shown.front(), 10);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]) << "it only climbs";
    EXPECT_LE(shown.back(), 42);
    EXPECT_GT(after, 0) << "the count ends and the figure stays";
}

TEST_F(runHeadless, WinningWithTheDebugKeyPaysAndTheNextLevelFollowsWithTheCoinsStored) {
    auto t = play(R"([
        {"frame": 15, "click": "TapToStartButton"},
        {"frame": 20, "key": "P"},
        {"frame": 100, "click": "ContinueButton"},
        {"frame": 101, "click": "ContinueButton"},
        {"frame": 200, "quit": true}
    ])");
    const json* win = firstShowing(t, "WinPanel");
    ASSERT_TRUE(win);
    EXPECT_EQ(text(*win, "WinEarnedValue"), "42");
    EXPECT_EQ(text(*win, "WinHeader"), "<size=80%>Level 1<size=100%><br>COMPLETED");
    const json& last = t.back();
    EXPECT_EQ(last["scene"], "Level2");
    EXPECT_EQ(text(last, "LevelText"), "Level 2");
    EXPECT_EQ(pref(last, "money"), 42);
    EXPECT_EQ(pref(last, "gamelevel"), 2);
    EXPECT_EQ(pref(last, "scene"), 1);
    EXPECT_EQ(pref(last, "loopCountgame"), 2);

    // The next launch goes straight on with the stored play position.
    auto again = play(R"([{"frame": 30, "quit": true}])");
    EXPECT_EQ(again.back()["scene"], "Level2");
    EXPECT_EQ(pref(again.back(), "money"), 42);
}

TEST_F(runHeadless, TheRivalsTagCarriesADrawnNameAndFlagInEveryLevelAndHidesOnTheEndPanel) {
    // The names live in the home scene, which the first level replaces: the second level's rival
    // must still get one.
    auto t = play(R"([
        {"frame": 15, "click": "TapToStartButton"},
        {"frame": 60, "key": "P"},
        {"frame": 150, "click": "ContinueButton"},
        {"frame": 250, "click": "TapToStartButton"},
        {"frame": 300, "quit": true}
    ])");
    std::map<std::string, std::vector<const json*>> tags;  // by level, while the run is on
    bool hiddenOnWin = false;
    for (const json& l : t) {
        if (!l.contains("rival") || !l["rival"].contains("tag")) continue;
        const json& tag = l["rival"]["tag"];
        if (l["ui"].contains("WinPanel"))
            hiddenOnWin = hiddenOnWin || tag["shown"] == false;
        else if (tag["shown"] == true)
            tags[l["scene"]].push_back(&tag);
    }
    EXPECT_TRUE(hiddenOnWin);
    for (const char* level : {"Level1", "Level2"}) {
        SCOPED_TRACE(level);
        ASSERT_FALSE(tags[level].empty());
        const json& tag = *tags[level].back();
        EXPECT_FALSE(tag["name"].get<std::string>().empty());
        EXPECT_THAT(tag["flag"].get<std::string>(), ::testing::MatchesRegex("flags/[a-z][a-z]\\.png"));
    }
}

TEST_F(runHeadless, ResetButtonEndsTheRunOutOfGasAndClaimReplaysTheLevelWithTheEarnings) {
    auto t = play(R"([
        {"frame": 15, "click": "TapToStartButton"},
        {"frame": 30, "click": "ResetButton"},
        {"frame": 170, "click": "ClaimButton"},
        {"frame": 171, "click": "ClaimButton"},
        {"frame": 260, "quit": true}
    ])");
    const json* fail = firstShowing(t, "FailPanel");
    ASSERT_TRUE(fail);
    EXPECT_GE((*fail)["frame"].get<int>(), 30 + 119);
    EXPECT_EQ(text(*fail, "FailTitle"), "OUT OF GAS");
    // Level 1 without coins: 1.3 x 10, plus the 10 the first fuel upgrade costs; the car standing
    // at the start puts the marker 11 of 150 units along.
    EXPECT_EQ(text(*fail, "FailGainValue"), "23");
    EXPECT_EQ(text(*fail, "FailDistanceText"), "DISTANCE: 7%");
    EXPECT_EQ(text(*fail, "FailDistanceEarnedValue"), "14");
    EXPECT_EQ(pref(*fail, "money"), -999);
    const json& last = t.back();
    EXPECT_EQ(last["scene"], "Level1");
    EXPECT_EQ(pref(last, "money"), 37);
    EXPECT_EQ(pref(last, "gamelevel"), -999);  // never advanced from the default level 1
    EXPECT_EQ(pref(last, "highScoree"), 7);
    EXPECT_TRUE(last["ui"].contains("TapToStartButton"));
    EXPECT_EQ(text(last, "CoinCount"), "0");
}

TEST_F(runHeadless, AnEmptyTankFailsTheRunAndTheBonusOutlivesTheReplay) {
    // Level1 gives 45 s; a stored bonus of -44 leaves one second of gas.
    auto t = play(R"([
        {"frame": 15, "click": "TapToStartButton"},
        {"frame": 20, "pointerDown": "SteeringWheel"},
        {"frame": 150, "pointerUp": "SteeringWheel"},
        {"frame": 240, "click": "ClaimButton"},
        {"frame": 330, "quit": true}
    ])",
                  "--pref GetFuelMultiplierForLevel_1=int:-44");
    double lowest = 1;
    for (const json& l : t)
        if (l["ui"].contains("FuelGauge"))
            lowest = std::min(lowest, l["ui"]["FuelGauge"]["fill"].get<double>());
    EXPECT_LT(lowest, 0.1);
    const json* fail = firstShowing(t, "FailPanel");
    ASSERT_TRUE(fail);
    EXPECT_EQ(text(*fail, "FailTitle"), "OUT OF GAS");
    const int earned =
        std::stoi(text(*fail, "FailGainValue")) + std::stoi(text(*fail, "FailDistanceEarnedValue"));
    const json& last = t.back();
    EXPECT_EQ(last["scene"], "Level1");
    EXPECT_EQ(pref(last, "money"), earned);
    EXPECT_EQ(pref(last, "GetFuelMultiplierForLevel_1"), -44);
    EXPECT_EQ(last["ui"]["FuelGauge"]["fill"], 1.0);
}

}  // namespace
