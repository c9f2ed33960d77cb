// What a player would see answer back, read from a headless run's trace: a sparkle at each coin and
// the confetti at the finish; on the last level, mud that cakes the truck and water that washes
// it off again.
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

class FxTrace : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("ruttrack-fx-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // An autopilot drive of one entry of the play order, one trace line a frame, up to the win panel.
    std::vector<json> drive(int scene, int seconds) {
        const e2etest::RunResult r =
            e2etest::runGame("--headless --autopilot --seconds " + std::to_string(seconds) +
                             " --pref scene=int:" + std::to_string(scene) + " --data-dir " +
                             (dir / "data").string() + " --trace " + (dir / "t.jsonl").string());
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<json> lines;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(json::parse(line));
            if (lines.back()["ui"].contains("WinPanel")) break;
        }
        return lines;
    }
    static int count(const json& line, const std::string& burst) {
        const json& b = line["fx"]["bursts"];
        return static_cast<int>(std::count(b.begin(), b.end(), burst));
    }
    static int coins(const json& line) {
        const json& ui = line["ui"];
        return ui.contains("CoinCount") ? std::stoi(ui["CoinCount"].value("text", "0")) : 0;
    }

    fs::path dir;
};

TEST_F(FxTrace, EachCoinSparklesAndTheFinishThrowsItsConfettiOnceWhereTheWinIsHeard) {
    const std::vector<json> t = drive(0, 40);
    ASSERT_TRUE(!t.empty() && t.back()["ui"].contains("WinPanel")) << "the drive did not reach the win panel";
    int finishes = 0;
    for (size_t i = 1; i < t.size(); ++i) {
        EXPECT_EQ(count(t[i], "coin"), std::max(0, coins(t[i]) - coins(t[i - 1])))
            << "frame " << t[i]["frame"];
        const json& a = t[i]["audio"];
        const bool won = std::find(a.begin(), a.end(), "win") != a.end();
        EXPECT_EQ(count(t[i], "finish"), won ? 1 : 0) << "frame " << t[i]["frame"];
        finishes += count(t[i], "finish");
        EXPECT_EQ(count(t[i], "crash"), 0);
        EXPECT_FLOAT_EQ(t[i]["fx"].value("dirt", -1.0f), 0.0f) << "no mud on the first level";
    }
    EXPECT_EQ(finishes, 1);
}

TEST_F(FxTrace, MudCakesTheTruckAndTheWaterFurtherOnWashesItOff) {
    // The last level: mud at 80 m, water at 212 m.
    const std::vector<json> t = drive(7, 120);
    ASSERT_TRUE(!t.empty() && t.back()["ui"].contains("WinPanel")) << "the drive did not reach the win panel";
    float most = 0, beforeWater = 0, afterWater = 0;
    int mud = 0, water = 0;
    for (const json& l : t) {
        const float dirt = l["fx"].value("dirt", 0.0f);
        mud += count(l, "mud");
        if (count(l, "water") && !water) beforeWater = dirt;
        water += count(l, "water");
        if (!water) most = std::max(most, dirt);
        afterWater = dirt;
    }
    EXPECT_GT(mud, 0);
    EXPECT_GT(water, 0);
    EXPECT_GT(most, 0.5f) << "a strip of mud cakes the truck";
    EXPECT_GT(beforeWater, 0.4f) << "the mud stays on until the water";
    EXPECT_LT(afterWater, 0.1f) << "the water washes it off";
}

}  // namespace
