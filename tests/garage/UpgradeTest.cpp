// The three upgrade buttons and the affordable-upgrade badge on the real home screen.
#include <gtest/gtest.h>

#include "GarageFixture.h"
#include "game/PrefManager.h"
#include "garage/UpgradeBT.h"
#include "garage/UygunBT.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/Haptics.h"
#include "ui/UIManager.h"
#include "vehicle/MonsterTruckController.h"

namespace {

// Reaches an upgrade by its button's name. The parts follow a naming rule: the button's name plus
// "Level", "Price" or "Cover".
class garageUpgrades : public GarageFixture {
protected:
    // The name has to belong to a control of the open home screen that carries an UpgradeBT. The
    // function returns a value, so it cannot use ASSERT and reports a wrong name through EXPECT.
    UpgradeBT& button(const std::string& name) {
        rut::SceneObject* o = find(name);
        EXPECT_TRUE(o) << name;
        return *o->getComponent<UpgradeBT>();
    }
    std::string level(const std::string& name) { return textOf(name + "Level"); }
    std::string price(const std::string& name) { return textOf(name + "Price"); }
    bool covered(const std::string& name) { return visible(name + "Cover"); }
};

TEST_F(garageUpgrades, AFreshStoreShowsEveryButtonAtLevelOneWithItsFirstPrice) {
    openHome(0);
    const std::vector<int32_t>& list = button("UpgradePowerButton").priceList;
    // Entry 1 is read below, so a list of fewer than two prices has to stop the test here.
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(level("UpgradeFuelButton"), "1");
    EXPECT_EQ(price("UpgradeFuelButton"), "10");
    EXPECT_EQ(level("UpgradeEarningButton"), "1");
    EXPECT_EQ(price("UpgradeEarningButton"), "75");
    EXPECT_EQ(level("UpgradePowerButton"), "1");
    // The list is indexed by the power level itself, so a car at level 1 pays entry 1 and not
    // entry 0.
    EXPECT_EQ(price("UpgradePowerButton"), std::to_string(list[1]));
    for (const char* b : {"UpgradeFuelButton", "UpgradeEarningButton", "UpgradePowerButton"}) {
        EXPECT_TRUE(covered(b)) << b << ": no coins";
        EXPECT_TRUE(takesTaps(b)) << b << ": a short tap still offers the advertisement";
    }
    EXPECT_FALSE(visible("UpgradeBadge"));
    ASSERT_TRUE(UIManager::Instance);
    // Compares addresses: UIManager has to hold the very buttons on screen.
    EXPECT_EQ(UIManager::Instance->upgradeMoney.get(), &button("UpgradeEarningButton"));
    EXPECT_EQ(UIManager::Instance->upgradePower.get(), &button("UpgradePowerButton"));
}

TEST_F(garageUpgrades, ThePowerPriceFollowsTheCarsPowerLevelUpToTheLastEntryAndThenMax) {
    openHome(0);
    UpgradeBT& b = button("UpgradePowerButton");
    // A short list brings its end within reach. Level 1 costs 100 and level 2 costs 200, levels 3
    // to 9 go on paying the last entry, and from level 10 the button reads "MAX" while the true
    // level still shows.
    b.priceList = {0, 100, 200};
    struct Case {
        int level;
        std::string price, shown;
    };
    for (const Case& c : {Case{1, "100", "1"}, Case{2, "200", "2"}, Case{3, "200", "3"}, Case{9, "200", "9"},
                          Case{10, "MAX", "10"}, Case{12, "MAX", "12"}}) {
        PrefManager::SetUpgradePower(0, c.level);
        // The level was written straight to the store, so the button has to read it again before
        // its labels are compared.
        b.Init();
        EXPECT_EQ(price("UpgradePowerButton"), c.price) << "power level " << c.level;
        EXPECT_EQ(level("UpgradePowerButton"), c.shown) << "power level " << c.level;
    }
    // At the cap a tap takes no coins and offers nothing.
    store->setInt("money", 1000);
    rut::AnalyticsSdk::reset();
    tap("UpgradePowerButton");
    EXPECT_EQ(coins(), 1000);
    EXPECT_EQ(PrefManager::GetUpgradePower(0), 12);
    // No event means that no advertisement was offered, although the tap bought nothing.
    EXPECT_EQ(rut::AnalyticsSdk::eventCount(), 0);
    EXPECT_FALSE(covered("UpgradePowerButton"));
}

TEST_F(garageUpgrades, TheFuelUpgradeAddsSevenSecondsToTheCurrentLevelOnly) {
    store->setInt("gamelevel", 4);
    // A bonus on a neighbouring level, to show that the upgrade leaves it at 5.
    PrefManager::SetFuelMultiplierForLevel(3, 5);
    openHome(10);
    tap("UpgradeFuelButton");
    EXPECT_EQ(coins(), 0) << "exactly the price leaves nothing";
    // The stored count starts at 0 and the label at 1, so a stored 1 reads as level "2".
    EXPECT_EQ(store->getInt("getUpgradeLevel_0", -1), 1);
    EXPECT_EQ(PrefManager::GetFuelMultiplierForLevel(4), 7);
    EXPECT_EQ(PrefManager::GetFuelMultiplierForLevel(3), 5);
    EXPECT_EQ(PrefManager::GetFuelMultiplierForLevel(5), 0);
    EXPECT_EQ(level("UpgradeFuelButton"), "2");
    EXPECT_EQ(price("UpgradeFuelButton"), "57");
    EXPECT_EQ(textOf("CoinBalance"), "0");
    // Upgrade() applies the step without asking for coins, which is why it works at a balance of
    // 0: 7 + 7 = 14 seconds.
    button("UpgradeFuelButton").Upgrade();  // the rewarded path's grant
    EXPECT_EQ(PrefManager::GetFuelMultiplierForLevel(4), 14);
}

TEST_F(garageUpgrades, OneCoinShortOffersTheAdvertisementWithAHeavyVibrationAndChangesNothing) {
    // One coin less than the 75 that the first earnings upgrade costs.
    openHome(74);
    rut::AnalyticsSdk::reset();
    // Both records are cleared after the screen has opened, so that what is counted below comes
    // from the tap.
    rut::Haptics::reset();
    tap("UpgradeEarningButton");
    EXPECT_EQ(coins(), 74);
    EXPECT_EQ(store->getInt("getUpgradeLevel_1", 0), 0);
    EXPECT_NE(rut::AnalyticsSdk::lastEvent().find("upgrade_1"), std::string::npos)
        << rut::AnalyticsSdk::lastEvent();
    EXPECT_EQ(rut::Haptics::playCount(), 1) << "one vibration";
    button("UpgradeEarningButton").Upgrade();
    EXPECT_EQ(store->getInt("getUpgradeLevel_1", 0), 1);
    EXPECT_EQ(coins(), 74) << "the advertisement's upgrade is free";
    EXPECT_EQ(price("UpgradeEarningButton"), "112");
}

TEST_F(garageUpgrades, OnTheHomeScreenThePowerUpgradeGoesToTheCarInUseAndItsShowroomWheelsGrow) {
    CarClass_G::Carbought(2, 0);
    store->setInt("carIndex", 2);
    openHome(1000);
    frames(10);
    Carcontroller* shown = garage().menucarsworld->lastInstantiatedCAR->getComponent<Carcontroller>();
    ASSERT_TRUE(shown && shown->truck);
    const float before = shown->truck->wheels[0]->transform().localScale().x;
    // Browsing another car in the market does not move the upgrade to it.
    tap("MarketButton");
    tap("MarketCar1");
    tap("MenuButton");
    frames(10);
    // Fetched again, because the mode switches may have built a new showroom car and the earlier
    // pointer would then be out of date.
    shown = garage().menucarsworld->lastInstantiatedCAR->getComponent<Carcontroller>();
    tap("UpgradePowerButton");
    // Power levels start at 1, so 2 means one upgrade, while cars 0 and 1 stay where they began.
    EXPECT_EQ(PrefManager::GetUpgradePower(2), 2);
    EXPECT_EQ(PrefManager::GetUpgradePower(0), 1);
    EXPECT_EQ(PrefManager::GetUpgradePower(1), 1);
    EXPECT_EQ(coins(), 1000 - button("UpgradePowerButton").priceList[1]);
    EXPECT_GT(shown->truck->wheels[0]->transform().localScale().x, before)
        << "the showroom car wears the new wheels";
    EXPECT_EQ(level("UpgradePowerButton"), "2");
}

TEST_F(garageUpgrades, TwoQuickTapsApplyTwoUpgradesAndThePopStartsAgainFromTheRestingScale) {
    openHome(500);
    rut::Transform& t = find("UpgradeEarningButton")->transform();
    const float rest = t.localScale().x;
    tap("UpgradeEarningButton");
    frames(2);
    EXPECT_GT(t.localScale().x, rest) << "popping";
    // This tap lands in the middle of the first pop. Taking the enlarged scale as the resting one
    // would leave the button too big at the end.
    tap("UpgradeEarningButton");
    EXPECT_EQ(store->getInt("getUpgradeLevel_1", 0), 2);
    EXPECT_EQ(coins(), 500 - 75 - 112);
    frames(30);
    EXPECT_NEAR(t.localScale().x, rest, 1e-4f) << "the pop settles where it began";
}

TEST_F(garageUpgrades, TheBadgeHidesWhenNeitherFuelNorEarningsIsAffordableWhateverThePowerCosts) {
    store->setInt("getUpgradeLevel_0", 10);  // fuel 350
    store->setInt("getUpgradeLevel_1", 10);  // earnings 450
    // 300 coins are below both the 350 for fuel and the 450 for earnings.
    openHome(300);
    EXPECT_FALSE(visible("UpgradeBadge"));
    EXPECT_FALSE(covered("UpgradePowerButton")) << "the power upgrade is affordable";
    // 360 reaches the fuel price but not the earnings price. Writing to the store does not redraw
    // the screen, so ShowMoney() is called to refresh it.
    store->setInt("money", 360);
    garage().ShowMoney();
    EXPECT_TRUE(visible("UpgradeBadge"));
    const UygunBT* badge = find("UpgradeBadge")->getComponent<UygunBT>();
    EXPECT_EQ(badge->sitsOn(), find("UpgradeFuelButton")) << "on the upgrade the coins reach";
    tap("UpgradeFuelButton");
    EXPECT_EQ(coins(), 10);
    EXPECT_FALSE(visible("UpgradeBadge")) << "spent: nothing affordable any more";
    // Fuel out of reach (675), earnings (450) in reach: the badge moves there.
    store->setInt("getUpgradeLevel_0", 20);
    // 460 lies between the earnings price of 450 and the fuel price of 675, so earnings is the one
    // upgrade of the two in reach.
    store->setInt("money", 460);
    garage().ShowMoney();
    EXPECT_TRUE(visible("UpgradeBadge"));
    EXPECT_EQ(badge->sitsOn(), find("UpgradeEarningButton"));
}

TEST_F(garageUpgrades, CoversAreFreshAfterTheMarketSpentTheCoins) {
    // The variant costs 600 and leaves 100, still enough for the 75 of the earnings upgrade.
    openHome(700);
    EXPECT_FALSE(covered("UpgradeEarningButton"));
    tap("MarketButton");
    tap("MarketVariant1");
    tap("BuyButton");
    EXPECT_EQ(coins(), 100);
    tap("MenuButton");
    EXPECT_FALSE(covered("UpgradeEarningButton"));
    // Whether 100 coins reach the power price depends on the scene's list, so the cover is
    // compared with that price instead of a fixed answer.
    EXPECT_TRUE(covered("UpgradePowerButton") == (100 < button("UpgradePowerButton").priceList[1]));
    store->setInt("money", 50);
    // A trip to the market and back is what refreshes the covers here: 50 coins no longer reach 75
    // but still reach the fuel price of 10.
    tap("MarketButton");
    tap("MenuButton");
    EXPECT_TRUE(covered("UpgradeEarningButton"));
    EXPECT_FALSE(covered("UpgradeFuelButton"));
}

}  // namespace
