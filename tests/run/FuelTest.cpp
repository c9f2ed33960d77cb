// The fuel clock: gauge, low-fuel warning, running dry, and the per-level fuel bonus.
#include <cmath>

#include "platform/ui/Graphic.h"
#include "run/RunFixture.h"

namespace {

float fill() { return UIManager::Instance->fuelImg->fillAmount; }

// The bonus is stored for bonusLevel and counts towards the tank when that is the level being run.
// The steps are counted from 1 while the gas is held.
struct FuelCase {
    float allowance;
    int32_t level;  // the stored level number of the run
    int32_t bonusLevel, bonus;
    int warnStep, failStep;
};

void PrintTo(const FuelCase& c, std::ostream* os) {
    *os << c.allowance << " s on level " << c.level << ", bonus " << c.bonus << " on level " << c.bonusLevel;
}

class runFuel : public RunFixture, public ::testing::WithParamInterface<FuelCase> {};

// 50 steps of 0.02 s to the second; summed in 32-bit floats the used time passes a whole number of
// seconds on the step that reaches it.
TEST_P(runFuel, WarnsPastFourFifthsAndFailsPastTheAllowancePlusBonus) {
    const FuelCase& c = GetParam();
    store->setInt("gamelevel", c.level);
    store->setInt("GetFuelMultiplierForLevel_" + std::to_string(c.bonusLevel), c.bonus);
    startRun();
    // Put in after the start, in place of the level's own allowance; the gas is not yet held, so
    // no fuel has been used.
    level().fuelTimeMax = c.allowance;
    const float total = c.allowance + static_cast<float>(c.level == c.bonusLevel ? c.bonus : 0);
    GasPedal& gas = pedal();
    gas.held = true;
    // At five steps to a 0.1 s frame the longest case, 2950 steps, needs 590 frames; the bound of
    // 2000 ends the loop when no failure comes.
    for (int i = 0; i < 2000 && gas.failStep < 0; ++i) engine->frame(0.1);

    EXPECT_EQ(gas.warnStep, c.warnStep);
    // The used times just before and just after the warning step enclose four fifths of the tank,
    // so the warning came on the first step past it.
    EXPECT_LE(gas.usedBeforeWarn, 0.8f * total);
    EXPECT_GT(gas.usedAtWarn, 0.8f * total);
    EXPECT_EQ(gas.failStep, c.failStep);
    // The same for the failure: one step of 0.02 s less would still have been within the tank.
    EXPECT_GT(level().fuelTime, total);
    EXPECT_LE(level().fuelTime - 0.02f, total);
    EXPECT_EQ(fill(), 0.0f);
    EXPECT_FALSE(mm().gameStarted);
    EXPECT_EQ(UIManager::Instance->failText->text, "OUT OF GAS");
    EXPECT_EQ(countLog("fuel allowance", rut::LogLevel::Error), 0);
}

// Steps are seconds times 50. With the bonus on level 4 the tank is 45 + 14 = 59 s: it fails at 59
// * 50 = 2950 and warns at 0.8 * 2950 = 2360.
INSTANTIATE_TEST_SUITE_P(run, runFuel,
                         ::testing::Values(FuelCase{20, 1, 1, 0, 800, 1000},
                                           // the fuel upgrade bought twice on level 4: 7 s each
                                           FuelCase{45, 4, 4, 14, 2360, 2950},
                                           // another level's bonus does not count
                                           FuelCase{20, 4, 3, 30, 800, 1000},
                                           FuelCase{0.5f, 1, 1, 0, 20, 25}));

class runFuelClock : public RunFixture {};

TEST_F(runFuelClock, GaugeShowsTheShareLeftAndBurnsOnlyWithTheGasHeld) {
    startRun();
    level().fuelTimeMax = 20;
    GasPedal& gas = pedal();
    frames(120);
    EXPECT_EQ(level().fuelTime, 0.0f);
    EXPECT_EQ(fill(), 1.0f);

    // 250 steps of 0.02 s burn 5 s, a quarter of the 20 s tank, so the gauge stands near 0.75.
    // That is also well under the 16 s at which the warning starts.
    gas.held = true;
    while (gas.steps < 250) frames(1);
    gas.held = false;
    const float used = level().fuelTime;
    EXPECT_NEAR(used, 5.0f, 0.03f);
    EXPECT_FLOAT_EQ(fill(), 1.0f - used / 20.0f);
    frames(300);
    EXPECT_EQ(level().fuelTime, used);
    EXPECT_FALSE(mm().fuelWarnOnce);
    EXPECT_TRUE(mm().gameStarted);
}

TEST_F(runFuelClock, WarningPulsesTheGaugePanelAndTurnsItsThirdChildRed) {
    startRun();
    level().fuelTimeMax = 1;
    rut::SceneObject* panel = engine->findObject("FuelPanel");
    auto* warning = engine->findObject("FuelWarning")->getComponent<rut::Image>();
    ASSERT_EQ(&UIManager::Instance->fuelImg->transform().parent()->object(), panel);
    GasPedal& gas = pedal();
    gas.held = true;
    while (gas.warnStep < 0) frames(1);
    // Released at about 0.8 s of the 1 s tank, so that it does not run dry and end the run while
    // the pulse is sampled.
    gas.held = false;
    ASSERT_TRUE(mm().gameStarted);

    // Samples over one second: the 0.2 s pass there and back repeats without end.
    float maxScale = 1, minScaleAfterPeak = 2, minGreen = 1, maxAlpha = 0;
    int peaks = 0;
    // A peak is counted when the scale first falls after rising, and the next one can be counted
    // once it has risen again.
    bool rising = true;
    float last = 1;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        float s = panel->transform().localScale().x;
        maxScale = std::max(maxScale, s);
        // Tracked from near the peak on, so the resting scale of 1 at the beginning is not
        // mistaken for the way back.
        if (maxScale > 1.09f) minScaleAfterPeak = std::min(minScaleAfterPeak, s);
        if (rising && s < last) {
            ++peaks;
            rising = false;
        } else if (!rising && s > last) {
            rising = true;
        }
        last = s;
        minGreen = std::min(minGreen, warning->color.g);
        maxAlpha = std::max(maxAlpha, warning->color.a);
        EXPECT_NEAR(warning->color.r, 1.0f, 1e-4f);
    }
    EXPECT_NEAR(maxScale, 1.1f, 0.01f);
    EXPECT_LT(minScaleAfterPeak, 1.01f);
    EXPECT_GE(peaks, 2);
    EXPECT_LT(minGreen, 0.05f);
    EXPECT_GT(maxAlpha, 0.95f);
    // Starts once per run, however long the tank stays low.
    gas.held = true;
    // Ten frames burn about 0.17 s more, which still leaves the 1 s tank from running dry.
    frames(10);
    EXPECT_EQ(rut::TweenSystem::current()->activeCount(), 2);
}

struct EmptyTankCase {
    float allowance;
    int32_t bonus;
};

void PrintTo(const EmptyTankCase& c, std::ostream* os) { *os << c.allowance << " s, bonus " << c.bonus; }

class runEmptyTank : public RunFixture, public ::testing::WithParamInterface<EmptyTankCase> {};

TEST_P(runEmptyTank, IsReportedOnceAndFailsAsAFuelFailureOnTheFirstStep) {
    const EmptyTankCase& c = GetParam();
    store->setInt("GetFuelMultiplierForLevel_1", c.bonus);
    startRun();
    level().fuelTimeMax = c.allowance;
    GasPedal& gas = pedal();
    gas.held = true;
    frames(30);
    EXPECT_EQ(gas.failStep, 1);
    // The pedal notes both on the same step: with nothing in the tank, the first step passes the
    // warning limit and the end together.
    EXPECT_EQ(gas.warnStep, 1);
    EXPECT_EQ(fill(), 0.0f);
    EXPECT_FALSE(std::isnan(UIManager::Instance->fuelImg->fillAmount));
    EXPECT_EQ(UIManager::Instance->failText->text, "OUT OF GAS");
    // Steps that still arrive (a controller that missed the end) add no second report.
    for (int i = 0; i < 5; ++i) mm().SetFuelTime();
    EXPECT_EQ(countLog("fuel allowance", rut::LogLevel::Error), 1);
    EXPECT_EQ(countLog("treating the tank as empty", rut::LogLevel::Error), 1);
    EXPECT_EQ(fill(), 0.0f);
    frames(130);
    EXPECT_TRUE(shown("FailPanel"));
}

// Allowance and bonus add up to no fuel at all: 0, 5 - 5 = 0, 5 - 9 = -4 and -1 s.
INSTANTIATE_TEST_SUITE_P(run, runEmptyTank,
                         ::testing::Values(EmptyTankCase{0, 0}, EmptyTankCase{5, -5}, EmptyTankCase{5, -9},
                                           EmptyTankCase{-1, 0}));

TEST_F(runFuelClock, BonusSurvivesAFailedReplayAndIsClearedByTheWinOfItsLevel) {
    store->setInt("gamelevel", 4);
    // Stored so that the end of the test can tell that clearing the won level's bonus leaves the
    // next level's alone.
    store->setInt("GetFuelMultiplierForLevel_5", 7);
    // Both purchases add 7 to what is stored: 0, 7, 14.
    for (int buy = 0; buy < 2; ++buy)
        PrefManager::SetFuelMultiplierForLevel(4, PrefManager::GetFuelMultiplierForLevel(4) + 7);
    startRun();
    ASSERT_TRUE(click("ResetButton"));
    frames(130);
    Level* first = &level();
    ASSERT_TRUE(click("ClaimButton"));
    ASSERT_TRUE(waitForNewRun(first));
    EXPECT_EQ(PrefManager::level(), 4);
    EXPECT_EQ(store->getInt("GetFuelMultiplierForLevel_4", 0), 14);

    // The replay burns 45 + 14 s of holding time.
    ASSERT_TRUE(click("TapToStartButton"));
    frames(2);
    GasPedal& gas = pedal();
    gas.held = true;
    for (int i = 0; i < 2000 && gas.failStep < 0; ++i) engine->frame(0.1);
    EXPECT_EQ(gas.failStep, 2950);
    frames(130);
    Level* second = &level();
    ASSERT_TRUE(click("ClaimButton"));
    ASSERT_TRUE(waitForNewRun(second));
    EXPECT_EQ(store->getInt("GetFuelMultiplierForLevel_4", 0), 14);

    mm().GameCompleted();
    frames(70);
    ASSERT_TRUE(click("ContinueButton"));
    frames(1);
    // Read with -1 as the default, so a stored 0 is told from a key that is not there.
    EXPECT_EQ(store->getInt("GetFuelMultiplierForLevel_4", -1), 0);
    EXPECT_EQ(store->getInt("GetFuelMultiplierForLevel_5", 0), 7);
    EXPECT_EQ(PrefManager::level(), 5);
}

}  // namespace
