// What the garage buys shows in the next run: the power upgrade makes the truck faster, a bought
// variant is the car that drives, a bought wheel is the wheel it wears.
#include <gtest/gtest.h>

#include <algorithm>

#include "GarageFixture.h"
#include "game/Level.h"
#include "game/PrefManager.h"
#include "platform/input/Input.h"
#include "ui/UIManager.h"
#include "vehicle/JointedWheel.h"
#include "vehicle/MonsterTruckController.h"

namespace {

// Adds driving helpers to the garage fixture. race() leaves its distance in `driven`, while
// runCar() and wornWheel() read whichever car CarManager holds at the time, so they describe the
// latest run.
class garageNextRun : public GarageFixture {
protected:
    // From the home screen: plays the level, holds the wheel for `seconds`; the best speed figure.
    int race(float seconds) {
        tap("PlayButton");
        // Loading is spread over frames, so this polls for at most 200 and stops once both the
        // level and its start button exist.
        for (int i = 0; i < 200 && !(MainManager::instance->currentLevel && visible("TapToStartButton")); ++i)
            frames(1);
        EXPECT_TRUE(visible("TapToStartButton")) << "the level is up";
        tap("TapToStartButton");
        rut::Vector2 wheel;
        EXPECT_TRUE(rut::UISystem::screenCenterOf(*find("SteeringWheel"), wheel));
        rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, wheel});
        const rut::Vector3 from = CarManager::Instance->carPosition->position();
        int best = 0;
        // Counts 60 frames to a second, so race(4) samples the speed 240 times and keeps the peak,
        // not the final value.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            frames(1);
            best = std::max(best, MainManager::instance->carKMH);
        }
        // Straight-line distance from start to end, so a car that rolls back scores less than the
        // path it covered.
        driven = (CarManager::Instance->carPosition->position() - from).magnitude();
        rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, wheel});
        frames(1);
        return best;
    }
    void goHome() {
        tap("HomeButton");
        for (int i = 0; i < 200 && !visible("PlayButton"); ++i) frames(1);
        frames(12);
        ASSERT_TRUE(visible("PlayButton"));
    }
    float driven = 0;  // how far the last race's car went
    Carcontroller& runCar() { return *CarManager::Instance->myCar; }
    // Gives -1 when no wheel is enabled, the index when exactly one is, and 99 when several are,
    // so a model with two wheels showing cannot pass for either.
    int wornWheel() {
        JointedWheel* w = runCar().getComponentInChildren<JointedWheel>();
        int shown = -1;
        for (size_t i = 0; w && i < w->wheelList.size(); ++i)
            if (w->wheelList[i] && w->wheelList[i]->enabled()) shown = shown == -1 ? static_cast<int>(i) : 99;
        return shown;
    }
};

TEST_F(garageNextRun, UpgradesAndPurchasesOnTheHomeScreenDriveInTheNextRun) {
    openHome(1500);
    const int before = race(4);
    ASSERT_GT(before, 0);
    EXPECT_EQ(runCar().object().name, "MonsterTruck");
    goHome();

    tap("UpgradeFuelButton");
    tap("UpgradePowerButton");
    EXPECT_EQ(PrefManager::GetUpgradePower(0), 2);
    const int faster = race(4);
    EXPECT_GT(faster, before) << "bigger wheels, higher speed figure";
    // The fuel gauge is the unused share of the level's time plus the seven seconds bought above,
    // so leaving out the upgrade would give a different fill.
    Level& lv = *MainManager::instance->currentLevel;
    EXPECT_NEAR(UIManager::Instance->fuelImg->fillAmount, 1.0f - lv.fuelTime / (lv.fuelTimeMax + 7.0f),
                1e-4f);
    goHome();

    tap("MarketButton");
    tap("MarketCar0");
    tap("MarketVariant1");
    tap("BuyButton");
    tap("MenuButton");
    tap("WheelShopButton");
    frames(20);
    tap("Wheel1");
    tap("BuyWheelButton");
    tap("WheelShopCloseButton");
    // Two seconds are enough here, as this run checks the car, its wheel and the distance, not its
    // top speed.
    race(2);
    EXPECT_EQ(runCar().object().name, "RutterRidge") << "the bought variant drives";
    EXPECT_EQ(wornWheel(), 1) << "wearing the bought wheel";
    EXPECT_GT(driven, 3.0f) << "and it drives";
}

}  // namespace
