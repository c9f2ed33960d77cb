// The pause, Escape and the keyboard's driving through the real binary: focus lost holds the game
// where it was and a resumed run goes on as the run that never paused; the game's own pause sends
// no attribution event; Escape resumes, closes the open panel, leaves a bare home screen and a test
// ad alone; the arrows or WASD drive the on-screen wheel.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class Pause : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("ruttrack-pause-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // One trace line a frame; line i is frame i + 1.
    std::vector<json> play(const std::string& script, const std::string& extra,
                           const std::string& data = "data") {
        std::ofstream(dir / "s.json") << script;
        const e2etest::RunResult r = e2etest::runGame("--headless --data-dir " + (dir / data).string() +
                                                      " --script " + (dir / "s.json").string() + " --trace " +
                                                      (dir / "t.jsonl").string() + " " + extra);
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<json> lines;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    std::vector<std::string> attributionEvents(const std::string& data = "data") const {
        std::vector<std::string> out;
        std::ifstream in(dir / data / "attribution.jsonl");
        for (std::string line; std::getline(in, line);) {
            const json e = json::parse(line);
            if (e.contains("event")) out.push_back(e["event"]);
        }
        return out;
    }
    // What a paused stretch may change: the frame number, wall-clock timers and the log, the sound
    // record (the Resume button's click) and the pause's own panel.
    static json comparable(json l) {
        for (const char* k : {"frame", "log", "services", "audio", "paused"}) l.erase(k);
        json ui = json::object();
        for (auto it = l["ui"].begin(); it != l["ui"].end(); ++it)
            if (it.key().rfind("Pause", 0) != 0 && it.key().rfind("Resume", 0) != 0)
                ui[it.key()] = it.value();
        l["ui"] = ui;
        return l;
    }
    fs::path dir;
};

TEST_F(Pause, FocusLostHoldsTheGameAndAfterResumeTheRunGoesOnAsTheUnpausedOne) {
    // Gas held from the keyboard through the pause; the paused run is 81 frames longer: focus lost
    // before frame 200, Resume taken in frame 280.
    const int K = 81;
    const auto unpaused = play(R"([{"frame": 12, "click": "TapToStartButton"}, {"frame": 20, "keyDown": "Up"},
                                   {"frame": 519, "keyUp": "Up"}])",
                               "--frames 800", "plain");
    const auto paused = play(R"([{"frame": 12, "click": "TapToStartButton"}, {"frame": 20, "keyDown": "Up"},
                                 {"frame": 200, "focus": false}, {"frame": 260, "focus": true},
                                 {"frame": 280, "click": "ResumeButton"}, {"frame": 600, "keyUp": "Up"}])",
                             "--frames " + std::to_string(800 + K));
    ASSERT_EQ(unpaused.size(), 801u);
    ASSERT_EQ(paused.size(), 801u + K);

    // Held: game time, the truck, the rival and the fuel stand still behind the panel.
    const json& first = paused[199];
    for (int f = 200; f <= 280; ++f) {
        const json& l = paused[f - 1];
        // Resume is taken in frame 280's input, after that frame's time step was set.
        ASSERT_EQ(l["paused"].get<bool>(), f < 280) << f;
        if (f < 280) {
            EXPECT_TRUE(l["ui"].contains("PausePanel") &&
                        l["ui"]["ResumeButton"]["interactable"].get<bool>());
            EXPECT_FALSE(l["ui"]["PauseButton"]["interactable"].get<bool>()) << "under the panel";
        }
        EXPECT_EQ(l["time"], first["time"]);
        EXPECT_EQ(l["car"]["position"], first["car"]["position"]);
        EXPECT_EQ(l["rival"]["position"], first["rival"]["position"]);
        EXPECT_EQ(l["ui"]["FuelGauge"]["fill"], first["ui"]["FuelGauge"]["fill"]);
    }
    EXPECT_GT(first["car"]["kmh"].get<int>(), 5) << "the truck was driving when the focus went";
    // Resumed: every later line is the unpaused run's, frame numbers aside.
    for (size_t f = 281; f < paused.size(); ++f) {
        EXPECT_FALSE(paused[f]["paused"].get<bool>());
        ASSERT_EQ(comparable(paused[f]), comparable(unpaused[f - K])) << "frame " << f + 1;
    }
    EXPECT_EQ(attributionEvents(),
              (std::vector<std::string>{"Session_Pause", "Session_Resune", "Session_End"}));
}

TEST_F(Pause, ThePauseButtonAndEscapePauseWithoutAnAttributionEvent) {
    const auto t = play(R"([{"frame": 12, "click": "TapToStartButton"}, {"frame": 30, "click": "PauseButton"},
                            {"frame": 40, "key": "Escape"}, {"frame": 50, "key": "Escape"},
                            {"frame": 60, "click": "PauseButton"}, {"frame": 70, "click": "PauseHomeButton"}])",
                        "--frames 200");
    ASSERT_EQ(t.size(), 201u);
    EXPECT_TRUE(t[34]["paused"].get<bool>());
    EXPECT_TRUE(t[34]["ui"].contains("PauseHomeButton")) << "a level offers the way home";
    EXPECT_FALSE(t[44]["paused"].get<bool>()) << "Escape on the panel resumes";
    EXPECT_TRUE(t[54]["paused"].get<bool>()) << "Escape in play pauses";
    EXPECT_FALSE(t.back()["paused"].get<bool>());
    EXPECT_EQ(t.back()["scene"], "Home") << "the panel's home button";
    EXPECT_EQ(attributionEvents(), (std::vector<std::string>{"Session_End"}));
}

TEST_F(Pause, EscapeClosesAnOpenPanelOnTheHomeScreenAndNothingElse) {
    struct Case {
        const char* what;
        const char* open;   // the button that opens the panel, or "" for the bare home screen
        const char* panel;  // what Escape closes
    };
    const Case cases[] = {{"settings", "SettingsButton", "SettingsPanel"},
                          {"league board", "LeagueButton", "LeaguePanel"},
                          {"market", "MarketButton", "MarketPanel"},
                          {"wheel shop", "WheelShopButton", "WheelPanel"},
                          {"bare home screen", "", "MainPanel"}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string open = *c.open ? std::string(R"({"frame": 10, "click": ")") + c.open + "\"}," : "";
        const auto t = play("[" + open + R"({"frame": 30, "key": "Escape"}])",
                            "--frames 60 --pref isMenuBtClicked=int:1", "data" + std::to_string(run++));
        ASSERT_EQ(t.size(), 61u);
        if (*c.open) {
            EXPECT_TRUE(t[28]["ui"].contains(c.panel)) << "open before Escape";
            EXPECT_FALSE(t[40]["ui"].contains(c.panel)) << "closed by Escape";
        } else {
            EXPECT_TRUE(t[40]["ui"].contains(c.panel)) << "the home screen stays";
        }
        EXPECT_FALSE(t[40]["ui"].contains("PausePanel")) << "no pause on the home screen's Escape";
        EXPECT_EQ(t[40]["scene"], "Home");
    }
}

TEST_F(Pause, EscapeNeverClosesATestAd) {
    const auto t = play(R"([{"frame": 15, "click": "TapToStartButton"}, {"frame": 20, "key": "P"},
                            {"frame": 480, "click": "MultiplierButton"}, {"frame": 520, "key": "Escape"}])",
                        "--frames 560");
    ASSERT_EQ(t.size(), 561u);
    ASSERT_TRUE(t[515]["services"]["testAd"].get<bool>());
    EXPECT_TRUE(t[540]["services"]["testAd"].get<bool>());
    EXPECT_FALSE(t[540]["paused"].get<bool>());
    EXPECT_TRUE(t[515]["ui"]["TestAdCloseButton"]["interactable"].get<bool>());
    EXPECT_FALSE(t[515]["ui"]["MultiplierButton"]["interactable"].get<bool>()) << "under the test ad";
}

TEST_F(Pause, TheKeysDriveTheOnScreenWheel) {
    // Up held is the gas and its release the brake; Right turns the truck off its straight line;
    // G is the gear.
    const auto t = play(R"([{"frame": 12, "click": "TapToStartButton"}, {"frame": 20, "keyDown": "Up"},
                            {"frame": 200, "keyDown": "Right"}, {"frame": 260, "keyUp": "Right"},
                            {"frame": 300, "keyUp": "Up"}, {"frame": 420, "key": "G"}])",
                        "--frames 440");
    ASSERT_EQ(t.size(), 441u);
    const auto x = [&](int frame) { return t[frame - 1]["car"]["position"][0].get<double>(); };
    const auto fuel = [&](int frame) { return t[frame - 1]["ui"]["FuelGauge"]["fill"].get<double>(); };
    EXPECT_GT(t[199]["car"]["kmh"].get<int>(), 10) << "Up holds the gas";
    EXPECT_LT(fuel(300), fuel(30)) << "the gas burns fuel";
    EXPECT_GT(std::abs(x(300) - x(200)), 0.3) << "Right turns the wheel and the truck";
    EXPECT_LT(t[409]["car"]["kmh"].get<int>(), t[299]["car"]["kmh"].get<int>()) << "no key brakes";
    EXPECT_NEAR(fuel(410), fuel(305), 1e-6) << "no gas, no fuel burnt";
    EXPECT_EQ(t[409]["ui"]["GearLabel"]["text"], "D");
    EXPECT_EQ(t.back()["ui"]["GearLabel"]["text"], "R") << "G switches the gear";
}

}  // namespace
