/*
 * Launches the game as a command-line program and judges it by what it leaves behind: the exit
 * code, the captured output, the JSON trace and the files in its data directory. A test writes an
 * input script if it needs one, builds the arguments on top of the fixture's common ones, runs the
 * game to its end and only then parses the trace. Scripts, traces and the stored preferences share
 * one scratch directory per test, so a second launch inside a test sees what the first one stored.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"

// Runs the real binary through the headless contract.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using e2etest::RunResult;
RunResult run(const std::string& args, const std::string& prefix = "") {
    return e2etest::runGame(args, prefix);
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs of the suite at once out of each other's way.
        dir = fs::path(::testing::TempDir()) /
              ("ruttrack-e2e-" + std::to_string(getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears leftovers of an earlier process that had the same id and was killed before
        // TearDown, so a test begins with no stored preferences.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // game is launched. It does not create parent directories; a name such as "data/prefs.db"
    // needs its directory made first.
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
    // Expects one JSON document per line. A file that cannot be opened gives an empty vector, on
    // which back() is undefined, so callers check the exit code first; a malformed line throws and
    // fails the test.
    std::vector<json> trace(const std::string& name) const {
        std::vector<json> out;
        std::ifstream in(dir / name);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }
    std::string common() const { return "--headless --data-dir " + path("data"); }
    fs::path dir;
};

TEST_F(Headless, FreshDataDirectoryPlaysTheFirstLevel) {
    RunResult r = run(common() + " --frames 30 --trace " + path("t.jsonl") + " --trace-every 10");
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = trace("t.jsonl");
    ASSERT_EQ(t.size(), 4u);  // frames 10, 20, 30 and the final line
    const json& last = t.back();
    EXPECT_TRUE(last.value("final", false));
    EXPECT_EQ(last["scene"], "Level1");
    EXPECT_EQ(last["ui"]["LevelText"]["text"], "Level 1");
    EXPECT_EQ(last["ui"]["ProgressSlider"]["value"], 0.0);
    EXPECT_TRUE(last.contains("car"));
    EXPECT_EQ(t[0]["frame"], 10);
    // The log is spread over the trace lines, so all of them are searched. rfind with position 0
    // matches only at the start of the text, which leaves the progress figure after it free.
    bool sawLoading = false;
    for (auto& l : t)
        for (auto& line : l["log"])
            if (line["text"].get<std::string>().rfind("Loading scene  [][] Progress: ", 0) == 0)
                sawLoading = true;
    EXPECT_TRUE(sawLoading);
    EXPECT_TRUE(fs::exists(dir / "data/prefs.db"));
}

TEST_F(Headless, ScriptDrivesTheScreensAndStoredValuesPersist) {
    write("s.json", R"([
        {"frame": 12, "click": "TapToStartButton"},
        {"frame": 15, "click": "HomeButton"},
        {"at": 1.0, "click": "NoSuchButton"},
        {"frame": 90, "quit": true}
    ])");
    // No --frames here: the script's quit at frame 90 ends the run. With a trace interval of 1000
    // no periodic line falls due before that, so the final line is the one examined. The click on
    // a missing button must be reported yet leave the exit code at 0.
    RunResult r = run(common() + " --script " + path("s.json") + " --trace " + path("t.jsonl") +
                      " --trace-every 1000" + " --pref gamelevel=int:4 --pref nickname=str:Ana");
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = trace("t.jsonl");
    ASSERT_FALSE(t.empty());
    const json& last = t.back();
    EXPECT_EQ(last["scene"], "Home");
    EXPECT_EQ(last["prefs"]["isMenuBtClicked"], 1);
    EXPECT_EQ(last["prefs"]["gamelevel"], 4);
    EXPECT_EQ(last["ui"]["HomeLevelText"]["text"], "Level 4");
    EXPECT_EQ(last["ui"]["NicknameText"]["text"], "Ana");
    EXPECT_LT(last["frame"].get<int>(), 100);  // the quit action ended the run
    EXPECT_NE(r.out.find("no visible UI object 'NoSuchButton'"), std::string::npos) << r.out;

    // A second launch on the same directory opens the home screen and keeps the values.
    RunResult again = run(common() + " --frames 20 --trace " + path("t2.jsonl") + " --trace-every 1000");
    ASSERT_EQ(again.code, 0) << again.out;
    // This launch passes no --pref and no script, so Home instead of the Level1 that a fresh
    // directory gives must come from the values stored by the first launch.
    EXPECT_EQ(trace("t2.jsonl").back()["scene"], "Home");
}

TEST_F(Headless, BadArgumentsAndScriptsFailBeforeTheRun) {
    write("bad.json", R"([{"frame": 1, "clack": "PlayButton"}])");
    write("badkey.json", R"([{"frame": 1, "key": "Hyper"}])");
    write("malformed.json", R"([{"frame": 1, "click": )");
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"--fps 0", "--fps takes a whole number"},
        {"--frames ten", "--frames takes a whole number"},
        {"--bogus", "unknown argument '--bogus'"},
        {"--pref scene=int:x", "is not a 32-bit integer"},
        {"--pref scene", "--pref takes KEY=int:N"},
        {"--frames 5 --seconds 1", "not both"},
        {"--script " + path("bad.json"), "action 0: unknown action 'clack'"},
        {"--script " + path("badkey.json"), "unknown key \"Hyper\""},
        {"--script " + path("malformed.json"), "malformed JSON"},
        {"--script " + path("missing.json"), "cannot read script"},
    };
    // All cases share one data directory, so a run that did start would leave its prefs.db behind
    // and fail the later cases as well. EXPECT rather than ASSERT lets the remaining cases still
    // report.
    for (auto& c : cases) {
        RunResult r = run(common() + " " + c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_FALSE(fs::exists(dir / "data/prefs.db")) << c.args << ": the run must not have started";
    }
}

TEST_F(Headless, HoldingTheWheelDrivesAndReleasingStops) {
    write("drive.json", R"([
        {"frame": 12, "click": "TapToStartButton"},
        {"frame": 20, "pointerDown": "SteeringWheel"},
        {"frame": 320, "pointerUp": "SteeringWheel"}
    ])");
    RunResult r = run(common() + " --frames 480 --script " + path("drive.json") + " --trace " +
                      path("t.jsonl") + " --trace-every 20");
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = trace("t.jsonl");
    // Finds the line with exactly this frame number. The trace has only multiples of 20, so
    // another number, say 50, would quietly yield the final line. The explicit return type hands
    // back a reference into t instead of a copy.
    auto at = [&](int frame) -> const json& {
        for (auto& l : t)
            if (l["frame"] == frame) return l;
        return t.back();
    };
    // Five seconds of gas: the speed figure rises, then the truck is many units on.
    EXPECT_GT(at(80)["car"]["kmh"].get<int>(), at(40)["car"]["kmh"].get<int>());
    EXPECT_GT(at(320)["car"]["kmh"].get<int>(), 25);
    float held = at(320)["car"]["position"][2].get<float>();
    EXPECT_GT(held, 15.0f);
    // Released: it stops within a few units.
    float after = t.back()["car"]["position"][2].get<float>();
    EXPECT_EQ(t.back()["car"]["kmh"], 0);
    EXPECT_LT(after - held, 4.0f);
}

TEST_F(Headless, CoinsOnTheWayCountAndPayAndTheRivalDrivesTheCourse) {
    write("coins.json", R"([
        {"frame": 12, "click": "TapToStartButton"},
        {"frame": 20, "pointerDown": "SteeringWheel"},
        {"at": 15, "pointerUp": "SteeringWheel"},
        {"at": 15.5, "click": "ResetButton"}
    ])");
    RunResult r = run(common() + " --seconds 19 --script " + path("coins.json") + " --trace " +
                      path("t.jsonl") + " --trace-every 60");
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = trace("t.jsonl");
    // Guards the fixed index t[1] below, which is frame 120 at one line per 60 frames, soon after
    // the wheel is pressed at frame 20.
    ASSERT_GT(t.size(), 5u);
    const json& early = t[1];
    const json& last = t.back();
    // The first straight carries a row of coins; the count shows until the run ends.
    int coins = 0;
    // Later lines overwrite the count, so the last line that still shows it wins. If none does, 0
    // stays and the check below fails.
    for (auto& l : t)
        if (l["ui"].contains("CoinCount")) coins = std::stoi(l["ui"]["CoinCount"]["text"].get<std::string>());
    EXPECT_GE(coins, 1);
    // The lost run pays for them: (1 + 0.3) x (coins + 5 x level + 5), plus the top-up to the first fuel
    // price.
    ASSERT_TRUE(last["ui"].contains("FailGainValue")) << last["ui"].dump();
    int gain = std::stoi(last["ui"]["FailGainValue"]["text"].get<std::string>());
    // For level 1 the 10 inside the brackets is 5 x 1 + 5, and the 10 outside is the top-up. With
    // 5 coins: 1.3 x 15 = 19.5, cut to 19 by the cast, plus 10 gives 29.
    EXPECT_EQ(gain, static_cast<int>(1.3f * static_cast<float>(coins + 10)) + 10);
    // The rival's marker moves down the course.
    ASSERT_TRUE(early.contains("rival"));
    EXPECT_GT(last["rival"]["position"][2].get<float>(), early["rival"]["position"][2].get<float>() + 10);
}

TEST_F(Headless, HelpAndTheWindowlessNotice) {
    RunResult h = run("--help");
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("--trace-every"), std::string::npos);
    // No display to open: the window is not an option, whatever the session around the tests has.
    RunResult w = run("--data-dir " + path("data") + " --frames 2", "env -u DISPLAY -u WAYLAND_DISPLAY ");
    EXPECT_EQ(w.code, 0) << w.out;
    EXPECT_NE(w.out.find("running headless"), std::string::npos);
}

TEST_F(Headless, UnreadableStoreIsMovedAsideAndTheGameStillStarts) {
    // The game has not run yet, so the data directory must be made by hand before the broken store
    // can be written into it.
    fs::create_directories(dir / "data");
    write("data/prefs.db", "this is not a database");
    RunResult r = run(common() + " --frames 20 --trace " + path("t.jsonl") + " --trace-every 1000");
    ASSERT_EQ(r.code, 0) << r.out;
    // Level1 is what a fresh directory opens, so the game carried on as if nothing had been
    // stored.
    EXPECT_EQ(trace("t.jsonl").back()["scene"], "Level1");
    EXPECT_TRUE(fs::exists(dir / "data/prefs.db.broken-1"));
}

}  // namespace
