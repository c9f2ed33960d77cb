// What a run pays: the fail earnings, the win reward, the end-panel buttons that store them and the
// interstitial that follows every other run.
#include "run/RunFixture.h"
#include "ui/CountUp.h"

namespace {

constexpr float kLevel1Length = 150;  // Level1's race spline runs straight along z

// The fields up to fuel set the run up, the rest are what it must pay. The earnings are the base
// cut to a whole number plus twice the distance percentage, so the first row gives 23 + 2 x 37 =
// 97.
struct FailCase {
    int32_t level, coins, u0, u1, money, highScore;
    bool fuel;
    int32_t base, distance, kazanci, storedHigh;
    const char* title;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as FailCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << "level " << c.level << ", " << c.coins << " coins, u0 " << c.u0 << ", u1 " << c.u1 << ", money "
        << c.money << ", high " << c.highScore << (c.fuel ? ", fuel" : "");
}

class runFailEarnings : public RunFixture, public ::testing::WithParamInterface<FailCase> {};

TEST_P(runFailEarnings, PayByCoinsLevelAndDistanceAndTopUpToTheFuelPrice) {
    const FailCase& c = GetParam();
    // The stored values go in before startRun so that the run is launched with them. The coins
    // come after it, because the counter starts from none in every run.
    store->setInt("gamelevel", c.level);
    store->setInt("getUpgradeLevel_0", c.u0);
    store->setInt("getUpgradeLevel_1", c.u1);
    store->setInt("money", c.money);
    store->setInt("highScoree", c.highScore);
    startRun();
    for (int i = 0; i < c.coins; ++i) ui().AddCoin();
    // Puts the car body at 0.379 x 150 - 11 = 45.85, so the marker 11 units ahead stands at 56.85,
    // which is 37.9 % of the course. The expected 37 shows that the percentage is cut off, not
    // rounded.
    placeMarkerAt(0.379f, kLevel1Length);
    mm().GameFail(c.fuel);

    EXPECT_EQ(mm().failKazanci, c.kazanci);
    EXPECT_EQ(ui().failGainText->text, std::to_string(c.base));
    EXPECT_EQ(ui().failDistanceEarnedText->text, std::to_string(2 * c.distance));
    EXPECT_EQ(ui().failDistanceText->text, "DISTANCE: " + std::to_string(c.distance) + "%");
    EXPECT_EQ(ui().failHighScoreDistText->text, "HIGHSCORE: " + std::to_string(c.storedHigh) + "%");
    EXPECT_EQ(ui().failText->text, c.title);
    // The larger of the old high score and this distance is kept: 12 gives way to 37, while 50
    // stays.
    EXPECT_EQ(store->getInt("highScoree", -1), c.storedHigh);
    EXPECT_FLOAT_EQ(store->getFloat("failMultiplier", 0), 0.6f);
    EXPECT_EQ(store->getInt("money", -1), c.money);  // the fail panel's buttons store the earnings

    EXPECT_FALSE(shown("GameplayPanel"));
    // The panel is due two seconds after the failure, 120 frames at 60 a second. Looking at 115
    // and again at 125 pins the delay without depending on the exact frame.
    frames(115);
    EXPECT_FALSE(shown("FailPanel"));
    frames(10);
    EXPECT_TRUE(shown("FailPanel"));
}

INSTANTIATE_TEST_SUITE_P(run, runFailEarnings,
                         ::testing::Values(
                             // 1.3 x (3 + 10 + 5) = 23.4; 37 % of the course doubles to 74
                             FailCase{2, 3, 0, 0, 10, 0, false, 23, 37, 97, 37, "YOU CRASHED"},
                             // the fuel upgrade costs 57 and nothing is in the bank: 23.4 + 57 = 80.4
                             FailCase{2, 3, 1, 0, 0, 0, false, 80, 37, 154, 37, "YOU CRASHED"},
                             // 9 of the 10 for the first fuel upgrade are missing: 23.4 + 9
                             FailCase{2, 3, 0, 0, 1, 0, false, 32, 37, 106, 37, "YOU CRASHED"},
                             // the earnings upgrade: 1.6 x 18 = 28.8; a better high score stays
                             FailCase{2, 3, 0, 1, 100, 50, true, 28, 37, 102, 50, "OUT OF GAS"},
                             FailCase{1, 0, 0, 0, 10, 12, true, 13, 37, 87, 37, "OUT OF GAS"}));

// The reward is the multiplier times the sum of winner and damage, cut to a whole number. In these
// rows damage is 10 for level 1 and 5 more for each further level, and the multiplier is 2.1 plus
// 0.1 per step of u1, so level 2 with u1 at 3 pays 2.4 x (10 + 15) = 60.
struct WinCase {
    int32_t level, u1, kalanHak;
    int32_t winner, damage;
    const char* multiplier;
    int32_t reward;
};

void PrintTo(const WinCase& c, std::ostream* os) {
    *os << "level " << c.level << ", u1 " << c.u1 << ", tries " << c.kalanHak;
}

class runWinReward : public RunFixture, public ::testing::WithParamInterface<WinCase> {};

TEST_P(runWinReward, OpensTheWinPanelASecondAfterTheFinishWithTheReward) {
    const WinCase& c = GetParam();
    store->setInt("gamelevel", c.level);
    store->setInt("getUpgradeLevel_1", c.u1);
    startRun();
    // Set on the running manager, so it has to follow startRun. With 2 instead of 3 the winner
    // part drops from 10 to 5 and the reward becomes 2.1 x 15 = 31.5, paid as 31.
    mm().kalanHak = c.kalanHak;
    mm().GameCompleted();
    EXPECT_FALSE(shown("GameplayPanel"));
    EXPECT_FLOAT_EQ(store->getFloat("failMultiplier", 0), 1.0f);
    frames(55);
    EXPECT_FALSE(shown("WinPanel"));
    frames(10);
    ASSERT_TRUE(shown("WinPanel"));

    EXPECT_EQ(textOf("WinHeader"), "<size=80%>Level " + std::to_string(c.level) + "<size=100%><br>COMPLETED");
    EXPECT_EQ(textOf("WinWinnerValue"), std::to_string(c.winner));
    EXPECT_EQ(textOf("WinLevelValue"), std::to_string(c.damage));
    EXPECT_EQ(textOf("WinMultiplierValue"), c.multiplier);
    // The figure counts up to the reward over a second.
    CountUp* count = engine->findObject("WinEarnedValue")->getComponent<CountUp>();
    ASSERT_TRUE(count);
    // The target and totalMoneyEarned hold the full reward as soon as the panel is open, while the
    // text is still counting. The text is therefore compared only after 60 more frames.
    EXPECT_EQ(count->target(), c.reward);
    EXPECT_EQ(ui().totalMoneyEarned, c.reward);
    EXPECT_TRUE(shown("WinRewardPage"));
    EXPECT_FALSE(shown("WinLeaderboardPage"));
    frames(60);
    EXPECT_EQ(textOf("WinEarnedValue"), std::to_string(c.reward));
}

INSTANTIATE_TEST_SUITE_P(run, runWinReward,
                         ::testing::Values(WinCase{1, 0, 3, 10, 10, "x2.1", 42},
                                           // 2.1 x 30 in 32-bit floats is 62.999996
                                           WinCase{3, 0, 3, 10, 20, "x2.1", 62},
                                           WinCase{7, 0, 3, 10, 40, "x2.1", 104},
                                           WinCase{1, 1, 3, 10, 10, "x2.2", 44},
                                           WinCase{2, 3, 3, 10, 15, "x2.4", 60},
                                           // a try lost halves the win bonus
                                           WinCase{1, 0, 2, 5, 10, "x2.1", 31}));

class runEndButtons : public RunFixture {
protected:
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it. A win here is
    // worth 2.1 x (10 + 10) = 42, the figure the button tests build on.
    void winLevelOne() {
        startRun();
        mm().GameCompleted();
        frames(65);
        ASSERT_TRUE(shown("WinPanel"));
    }
};

class runContinue : public runEndButtons, public ::testing::WithParamInterface<bool> {};

TEST_P(runContinue, PaysTheRewardOnceOrThreeTimesItWhenMultiplied) {
    const bool multiplied = GetParam();
    store->setInt("money", 5);
    winLevelOne();
    // Three presses with no frame between them: only the first may count. The last one uses the
    // other flag, so switching buttons must not pay again either.
    ui().ClickContinueBT(multiplied);
    ui().ClickContinueBT(multiplied);
    ui().ClickContinueBT(!multiplied);
    frames(1);
    // 5 + 42 = 47 for the plain button, 5 + 3 x 42 = 131 for the multiplied one.
    EXPECT_EQ(store->getInt("money", 0), 5 + (multiplied ? 126 : 42));
    EXPECT_EQ(PrefManager::level(), 2);
    EXPECT_EQ(PrefManager::scene(), 1);
    EXPECT_EQ(store->getInt("loopCountgame", 0), 2);
    EXPECT_EQ(countLog("continue ignored", rut::LogLevel::Diagnostic), 2);
    frames(90);
    EXPECT_EQ(scene(), "Level2");
    // The press already stepped the position, and loading the scene must not step it again.
    // Positions count from 0, so 1 is Level2.
    EXPECT_EQ(PrefManager::scene(), 1);
}

INSTANTIATE_TEST_SUITE_P(run, runContinue, ::testing::Bool());

TEST_F(runEndButtons, MultiplierWithoutACompletedAdChangesNothingAndContinueStillWorks) {
    winLevelOne();
    // The ad does not complete here, so the click sends its RewardedVideo event and leaves money,
    // level and panel as they were.
    ASSERT_TRUE(click("MultiplierButton"));
    frames(30);
    EXPECT_TRUE(shown("WinPanel"));
    EXPECT_EQ(store->getInt("money", 0), 0);
    EXPECT_EQ(PrefManager::level(), 1);
    EXPECT_FALSE(mm().onLevelLoading);
    EXPECT_NE(rut::AnalyticsSdk::lastEvent().find("RewardedVideo"), std::string::npos);
    // The unfinished ad must not use up the single payment: the plain 42 is still due.
    ASSERT_TRUE(click("ContinueButton"));
    frames(1);
    EXPECT_EQ(store->getInt("money", 0), 42);
}

TEST_F(runEndButtons, ClaimPaysTheFailEarningsOnceAndReplaysTheSameLevel) {
    // Only the level number is set to 2; the stored play position stays 0. That is why the run is
    // in scene Level1 while LevelText reads Level 2, before the claim and after it.
    store->setInt("gamelevel", 2);
    store->setInt("money", 10);
    startRun();
    for (int i = 0; i < 3; ++i) ui().AddCoin();
    placeMarkerAt(0.379f, kLevel1Length);
    ASSERT_TRUE(click("ResetButton"));
    frames(125);
    ASSERT_TRUE(shown("FailPanel"));
    EXPECT_EQ(mm().failKazanci, 97);
    // Taken before the claim, so that waitForNewRun can tell the replayed level from this one
    // although both are scene Level1.
    Level* first = &level();
    ASSERT_TRUE(click("FailMultiplierButton"));  // no ad completes: nothing
    frames(2);
    EXPECT_EQ(store->getInt("money", 0), 10);
    EXPECT_TRUE(shown("FailPanel"));
    ASSERT_TRUE(click("ClaimButton"));
    frames(1);
    // Calls the handler directly, past whatever the screen shows by now. Paying twice would give
    // 10 + 2 x 97 = 204 instead of 107.
    ui().ClaimAfterFailBT();
    EXPECT_EQ(store->getInt("money", 0), 107);
    EXPECT_EQ(store->getInt("loopCountgame", 0), 2);
    ASSERT_TRUE(waitForNewRun(first));
    EXPECT_EQ(scene(), "Level1");
    EXPECT_EQ(PrefManager::scene(), 0);
    EXPECT_EQ(PrefManager::level(), 2);
    EXPECT_EQ(store->getInt("money", 0), 107);
    EXPECT_EQ(textOf("LevelText"), "Level 2");
    EXPECT_EQ(textOf("CoinCount"), "0");
}

TEST_F(runEndButtons, ResetEndsTheRunOnceAsAFuelFailure) {
    startRun();
    int fails = 0;
    mm().OnLevelFail.add([&](Level*) { ++fails; });
    ASSERT_TRUE(click("ResetButton"));
    frames(1);
    // The second reset comes while the first failure is still waiting for its panel, and must not
    // raise OnLevelFail again.
    ui().ClickResetBT();
    frames(130);
    EXPECT_EQ(fails, 1);
    EXPECT_TRUE(shown("FailPanel"));
    EXPECT_EQ(textOf("FailTitle"), "OUT OF GAS");
    EXPECT_EQ(store->getInt("money", 0), 0);
    EXPECT_FALSE(mm().onLevelLoading);
}

class runFirstEnd : public runEndButtons, public ::testing::WithParamInterface<bool> {};

TEST_P(runFirstEnd, TheOtherEndLaterInTheSameRunChangesNothing) {
    const bool won = GetParam();
    startRun();
    int wins = 0, fails = 0;
    // Declared after the counters, so it is destroyed before the ints its lambda holds by
    // reference.
    const auto subscription = MainManager::OnLevelComplete.subscribe([&](Level*) { ++wins; });
    mm().OnLevelFail.add([&](Level*) { ++fails; });
    if (won) {
        mm().GameCompleted();
        mm().GameFail(true);
    } else {
        mm().GameFail(false);
        mm().GameCompleted();
    }
    // Long enough for either panel, the win panel after about 60 frames and the fail panel after
    // about 120, so a wrongly accepted second end would be seen.
    frames(130);
    EXPECT_EQ(wins, won ? 1 : 0);
    EXPECT_EQ(fails, won ? 0 : 1);
    EXPECT_EQ(shown("WinPanel"), won);
    EXPECT_EQ(shown("FailPanel"), !won);
    // Holds in both cases for different reasons. After a loss GameFail(false) sets this title;
    // after a win the ignored GameFail(true) must not have changed it to OUT OF GAS.
    EXPECT_EQ(ui().failText->text, "YOU CRASHED");
    EXPECT_FLOAT_EQ(store->getFloat("failMultiplier", 0), won ? 1.0f : 0.6f);
}

INSTANTIATE_TEST_SUITE_P(run, runFirstEnd, ::testing::Bool());

struct AdCase {
    int32_t loopCount;
    bool win;
    bool interstitial;
};

void PrintTo(const AdCase& c, std::ostream* os) {
    *os << "attempt " << c.loopCount << (c.win ? " won" : " lost");
}

class runInterstitial : public RunFixture, public ::testing::WithParamInterface<AdCase> {};

TEST_P(runInterstitial, FollowsTheEndOfEveryEvenAttempt) {
    const AdCase& c = GetParam();
    store->setInt("loopCountgame", c.loopCount);
    startRun();
    // Only the events sent from here on count, so whatever the launch sent does not matter. A lost
    // attempt 2 adds two events, a won attempt 1 adds none.
    const int before = rut::AnalyticsSdk::eventCount();
    if (c.win) {
        mm().GameCompleted();
    } else {
        mm().GameFail(false);
    }
    const int banner = c.win ? 0 : 1;  // a failure always shows the banner, after the interstitial
    EXPECT_EQ(rut::AnalyticsSdk::eventCount() - before, banner + (c.interstitial ? 1 : 0));
    // Checked for wins only, because after a failure the banner's event is the last one.
    if (c.win && c.interstitial) {
        EXPECT_NE(rut::AnalyticsSdk::lastEvent().find("Interstitial"), std::string::npos);
    }
    EXPECT_EQ(
        countLog("ShowInterstitial is called but interstitial ad is not created", rut::LogLevel::Diagnostic),
        c.interstitial ? 1 : 0);
}

// Attempts 7 and 10 show that being even decides, not being among the first.
INSTANTIATE_TEST_SUITE_P(run, runInterstitial,
                         ::testing::Values(AdCase{1, false, false}, AdCase{2, false, true},
                                           AdCase{1, true, false}, AdCase{2, true, true},
                                           AdCase{7, true, false}, AdCase{10, false, true}));

}  // namespace
