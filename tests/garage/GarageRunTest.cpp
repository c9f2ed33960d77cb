// The garage through the real binary and its named controls: a player with 1500 coins buys the
// fuel and power upgrades, a car variant and a wheel, then plays; the trace shows what was bought
// and the next run's fuel gauge allows the seven extra seconds.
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

// Gives each test a private directory that holds the script it writes, the game's data and the
// trace it reads back. play() runs the game from start to finish before the test looks at
// anything, so all checks are made afterwards on the recorded lines, picked by frame with at().
class garageRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the test's name does
        // the same for tests within one process.
        dir = fs::path(::testing::TempDir()) /
              ("ruttrack-garage-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a directory may be left from an earlier run. Its stored coins
        // and purchases would change the outcome.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<json> play(const std::string& script, const std::string& extra) {
        // The stream is a temporary that closes at the end of this statement, so the script is
        // fully on disk before the game starts.
        std::ofstream(dir / "s.json") << script;
        const e2etest::RunResult r = e2etest::runGame(
            "--headless --data-dir " + (dir / "data").string() + " --script " + (dir / "s.json").string() +
            " --trace " + (dir / "t.jsonl").string() + " --trace-every 5 " + extra);
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<json> lines;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    // The last trace line at or before a frame.
    static const json& at(const std::vector<json>& t, int frame) {
        // Starting from the first line means a frame earlier than all lines still gives a result.
        // The trace must not be empty, which the test asserts before its first call. The returned
        // reference points into the caller's vector and is valid only as long as that is.
        const json* found = &t.front();
        for (const json& l : t)
            if (l["frame"].get<int>() <= frame) found = &l;
        return *found;
    }
    // A level's fuel allowance as its course description gives it.
    static double levelAllowance(const std::string& level) {
        std::ifstream in(std::string(RUT_ASSETS_DIR) + "/levels/" + level + ".json");
        // A course without a fuel entry gives 0.
        return json::parse(in).value("fuel", 0.0);
    }
    // -999 stands for a key missing from the trace, a number that none of the checks expects.
    static int pref(const json& l, const std::string& key) { return l["prefs"].value(key, -999); }
    fs::path dir;
};

TEST_F(garageRun, AStoreWith1500CoinsUpgradesBuysACarAndAWheelThenPlaysWithThem) {
    // The checks read the trace at frames between these steps, so moving a click means moving the
    // checks that follow it. The wheel is held from frame 270 to 570, which leaves frame 560
    // inside the hold.
    auto t = play(R"([
        {"frame": 10, "click": "UpgradeFuelButton"},
        {"frame": 20, "click": "UpgradePowerButton"},
        {"frame": 30, "click": "MarketButton"},
        {"frame": 35, "click": "MarketCar2"},
        {"frame": 40, "click": "MarketCar0"},
        {"frame": 45, "click": "MarketVariant1"},
        {"frame": 50, "click": "BuyButton"},
        {"frame": 55, "click": "MarketCar1"},
        {"frame": 60, "click": "MarketVariant1"},
        {"frame": 65, "click": "MenuButton"},
        {"frame": 75, "click": "WheelShopButton"},
        {"frame": 95, "click": "Wheel1"},
        {"frame": 100, "click": "BuyWheelButton"},
        {"frame": 105, "click": "WheelShopCloseButton"},
        {"frame": 120, "click": "PlayButton"},
        {"frame": 260, "click": "TapToStartButton"},
        {"frame": 270, "pointerDown": "SteeringWheel"},
        {"frame": 570, "pointerUp": "SteeringWheel"}
    ])",
                  "--frames 600 --pref money=int:1500 --pref isMenuBtClicked=int:1");
    ASSERT_FALSE(t.empty());
    const json& home = at(t, 5);
    EXPECT_EQ(home["scene"], "Home");
    EXPECT_EQ(home["ui"]["CoinBalance"]["text"], "1500");
    EXPECT_EQ(home["ui"]["UpgradeFuelButtonPrice"]["text"], "10");
    EXPECT_TRUE(home["ui"]["UpgradeFuelButton"]["interactable"].get<bool>());

    const json& afterUpgrades = at(t, 25);
    EXPECT_EQ(pref(afterUpgrades, "getUpgradeLevel_0"), 1);
    EXPECT_EQ(pref(afterUpgrades, "GetFuelMultiplierForLevel_1"), 7);
    EXPECT_EQ(pref(afterUpgrades, "getupgradepowerrr_0"), 2);
    // 1410 coins are left, the balance that the next checks build on.
    EXPECT_EQ(pref(afterUpgrades, "money"), 1500 - 10 - 80);

    const json& browsing = at(t, 37);  // the third car's dearest variants are beyond the coins
    EXPECT_EQ(browsing["ui"]["CarName"]["text"], "Gravelhound");
    EXPECT_FALSE(browsing["ui"]["BuyButton"]["interactable"].get<bool>()) << "2000 coins are more than 1410";
    const json& bought = at(t, 52);
    // 1410 - 600 = 810.
    EXPECT_EQ(pref(bought, "money"), 1500 - 10 - 80 - 600);
    EXPECT_EQ(pref(bought, "iscarbought01"), 1);
    // Buying also puts the variant in use, with no further tap.
    EXPECT_EQ(pref(bought, "carTypeIndex"), 1);
    EXPECT_TRUE(bought["ui"].contains("AlreadyOwned"));
    EXPECT_FALSE(bought["ui"].contains("BuyButton"));
    const json& rewarded = at(t, 62);
    EXPECT_TRUE(rewarded["ui"].contains("RewardedBuyBadge"))
        << "a variant priced -1 asks for the advertisement";
    // The button is live because of the price of -1; the balance of 810 plays no part.
    EXPECT_TRUE(rewarded["ui"]["BuyButton"]["interactable"].get<bool>());

    const json& menu = at(t, 70);
    EXPECT_TRUE(menu["ui"].contains("MenuVariantRow")) << "two owned variants of the car in use";
    EXPECT_TRUE(menu["ui"].contains("MenuVariant1"));

    const json& shop = at(t, 97);
    EXPECT_EQ(shop["ui"]["WheelName"]["text"], "Dune");
    EXPECT_TRUE(shop["ui"]["BuyWheelButton"]["interactable"].get<bool>());
    const json& wheel = at(t, 102);
    EXPECT_EQ(pref(wheel, "iswheelbought1"), 1);
    EXPECT_EQ(pref(wheel, "wheel_index"), 1);
    EXPECT_TRUE(wheel["ui"].contains("WheelInUse"));
    // 810 - 250 = 560.
    EXPECT_EQ(pref(wheel, "money"), 1500 - 10 - 80 - 600 - 250);

    // The run: level 1 with its allowance and the bonus.
    const json& run = at(t, 560);
    ASSERT_EQ(run["scene"], "Level1");
    ASSERT_TRUE(run.contains("car"));
    ASSERT_TRUE(run["ui"].contains("FuelGauge"));
    const double fill = run["ui"]["FuelGauge"]["fill"].get<double>();
    // 290 frames of holding at 60 a second, about 4.83 s.
    const double held = (560 - 270) / 60.0;
    const double allowance = levelAllowance("Level1");
    // Were the allowance 30 s, the gauge would show 1 - 4.83 / 37, about 0.869, against 0.839
    // without the bonus.
    EXPECT_NEAR(fill, 1.0 - held / (allowance + 7.0), 0.004)
        << "the gauge runs on the allowance and the 7 s bought";
    // The margin is twice the tolerance above, so a gauge that ran on the bare allowance could not
    // pass.
    EXPECT_GT(fill, 1.0 - held / allowance + 0.008);
}

}  // namespace
