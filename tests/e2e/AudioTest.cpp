// What a player would hear, read from a headless run's trace: the engine while the gas is held, a
// coin sound at each coin, the win sting at the win; with the sound setting off, nothing at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class AudioTrace : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("ruttrack-audio-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // An autopilot drive of the first level, one trace line a frame, up to the win panel.
    std::vector<json> drive(const std::string& extra) {
        const e2etest::RunResult r =
            e2etest::runGame("--headless --autopilot --seconds 40 --data-dir " + (dir / "data").string() +
                             " --trace " + (dir / "t.jsonl").string() + " " + extra);
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<json> lines;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(json::parse(line));
            if (lines.back()["ui"].contains("WinPanel")) break;
        }
        return lines;
    }
    static int count(const json& line, const std::string& sound) {
        const json& a = line["audio"];
        return static_cast<int>(std::count(a.begin(), a.end(), sound));
    }
    static int coins(const json& line) {
        const json& ui = line["ui"];
        return ui.contains("CoinCount") ? std::stoi(ui["CoinCount"].value("text", "0")) : 0;
    }

    fs::path dir;
};

TEST_F(AudioTrace, TheEngineSoundsWhileTheGasIsHeldACoinAtEachCoinAndTheStingAtTheWin) {
    const std::vector<json> t = drive("");
    ASSERT_FALSE(t.empty());
    ASSERT_TRUE(t.back()["ui"].contains("WinPanel")) << "the drive did not reach the win panel";

    int coinSounds = 0, wins = 0, engineLines = 0, drivingLines = 0, mostCoins = 0;
    size_t winLine = 0;
    for (size_t i = 1; i < t.size(); ++i) {
        const int gained = coins(t[i]) - coins(t[i - 1]);
        EXPECT_EQ(count(t[i], "coin"), std::max(0, gained)) << "frame " << t[i]["frame"];
        coinSounds += count(t[i], "coin");
        mostCoins = std::max(mostCoins, coins(t[i]));
        if (count(t[i], "win")) {
            ++wins;
            winLine = i;
        }
        EXPECT_EQ(count(t[i], "fail"), 0);
        // Driving: the car moves before the finish.
        if (!wins && t[i].contains("car") && t[i]["car"].value("kmh", 0) > 5) {
            ++drivingLines;
            engineLines += count(t[i], "engine") > 0;
        }
    }
    EXPECT_GT(coinSounds, 0);
    EXPECT_EQ(coinSounds, mostCoins);  // the counter hides with the gameplay panel at the end
    EXPECT_EQ(wins, 1);
    ASSERT_GT(drivingLines, 300);
    EXPECT_GT(engineLines, drivingLines * 9 / 10);
    // The engine falls silent at the finish: a second later nothing of it is heard.
    for (size_t i = winLine + 2; i < t.size(); ++i) EXPECT_EQ(count(t[i], "engine"), 0) << t[i]["frame"];
}

TEST_F(AudioTrace, WithTheSoundSettingOffNothingIsHeard) {
    const std::vector<json> t = drive("--pref sound_=int:0");
    ASSERT_TRUE(!t.empty() && t.back()["ui"].contains("WinPanel"));
    int mostCoins = 0;
    for (const json& l : t) mostCoins = std::max(mostCoins, coins(l));
    EXPECT_GT(mostCoins, 0);
    for (const json& l : t) EXPECT_TRUE(l["audio"].empty()) << l["frame"] << " " << l["audio"].dump();
}

}  // namespace
