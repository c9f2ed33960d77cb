// The garage on the real home screen: menu and market modes, buying cars, the variant row, the
// status panel, the wheel shop and the showroom rig, driven through the named controls.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "GarageFixture.h"
#include "game/PrefManager.h"
#include "platform/input/Input.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "ui/UIManager.h"
#include "vehicle/JointedWheel.h"

namespace {

using rut::Vector3;

// An empty subclass of GarageFixture, so that these tests run under a suite name of their own with
// the shared helpers (openHome, tap, visible, textOf, coins).
class garageMarket : public GarageFixture {};

TEST_F(garageMarket, AFreshStoreOwnsTheFirstCarAndWheelAndOpensInMenuMode) {
    // The argument is the coin balance the screen opens with; the CoinBalance check below reads it
    // back as "0".
    openHome(0);
    EXPECT_TRUE(CarClass_G::isCarbought(0, 0));
    EXPECT_TRUE(WheelClass_G::isWheelBought(0));
    // The first element spells out std::pair so that the list's element type can be deduced; the
    // bare pairs after it take the same type. Car 0 is tried at variant 1 because its variant 0 is
    // the one a fresh store owns.
    for (auto [c, t] : {std::pair{0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 2}})
        EXPECT_FALSE(CarClass_G::isCarbought(c, t));
    EXPECT_FALSE(WheelClass_G::isWheelBought(1));
    EXPECT_TRUE(visible("MenuCar0"));
    EXPECT_FALSE(visible("MenuCar1")) << "cars not owned are not in the menu";
    EXPECT_FALSE(visible("MenuVariantRow")) << "one owned variant: no variant row";
    EXPECT_TRUE(visible("MarketButton"));
    EXPECT_TRUE(visible("WheelShopButton"));
    EXPECT_TRUE(visible("UpgradePanel"));
    EXPECT_FALSE(visible("MarketPanel"));
    EXPECT_EQ(textOf("CoinBalance"), "0");
    EXPECT_EQ(textOf("StatusPower"), "320 hp");
    EXPECT_EQ(textOf("StatusSuspension"), "Lvl 4");
    EXPECT_EQ(textOf("StatusHandling"), "3");
    EXPECT_EQ(carsIn(*garage().menucarsworld), 1) << "the car in use stands in the showroom";
    EXPECT_EQ(countLog("", rut::LogLevel::Error), 0);
}

TEST_F(garageMarket, ListButtonsAreMadeOncePerCatalogueCarWhateverTheModeSwitches) {
    openHome(0);
    // Three round trips between the modes: a list that was added to at each switch would end with
    // more than the three entries the catalogue calls for.
    for (int i = 0; i < 3; ++i) {
        tap("MarketButton");
        tap("MenuButton");
    }
    EXPECT_EQ(garage().sliderCarbuttonsForMarket.size(), 3u);
    EXPECT_EQ(garage().sliderCarButtonsForMenu.size(), 3u);
    // The vectors hold the buttons the garage knows about, the rows hold the objects really in the
    // scene. Counting both catches a button left behind in a row after its vector was refilled.
    EXPECT_EQ(garage().marketCarRow->childCount(), 3);
    EXPECT_EQ(garage().menuCarRow->childCount(), 3);
    // textOf answers "<missing>" for a control that exists but is hidden, so this is a check of
    // visibility and not of the label's text.
    EXPECT_EQ(textOf("MarketCarButtonName"), "<missing>") << "market buttons are hidden in menu mode";
}

// What the buy button offers for a variant of a given price at a given balance.
struct PriceCase {
    // Becomes the last part of the test's name through the generator at the instantiation.
    // GoogleTest needs it to be unique among the cases and made of letters, digits or underscores.
    const char* name;
    // Catalogue indices of the car and its variant, then the balance the home screen opens with.
    int car, type, coins;
    // buyable means that the button takes taps and is drawn fully opaque. rewarded means that the
    // advertisement badge shows, which goes with a price of -1; such a variant is buyable at 0
    // coins too.
    bool buyable, rewarded;
};

// Joins the garage fixture to a parameter, so that one test body runs once for each PriceCase with
// a home screen of its own.
class garagePrices : public GarageFixture, public testing::WithParamInterface<PriceCase> {};

TEST_P(garagePrices, TheBuyButtonFollowsPriceAndBalance) {
    const PriceCase& c = GetParam();
    openHome(c.coins);
    tap("MarketButton");
    tap("MarketCar" + std::to_string(c.car));
    // Variant 0 gets no tap, since choosing a car already browses its first variant. The cases
    // below all have a type above 0 and take this branch.
    if (c.type > 0) tap("MarketVariant" + std::to_string(c.type));
    // An assertion that stops the test: the state and opacity of a button that is not on screen
    // would say nothing about prices.
    ASSERT_TRUE(visible("BuyButton"));
    EXPECT_EQ(takesTaps("BuyButton"), c.buyable);
    EXPECT_FLOAT_EQ(alphaOf("BuyButton"), c.buyable ? 1.0f : 0.5f);
    EXPECT_EQ(visible("RewardedBuyBadge"), c.rewarded);
    // The expected label is worked out from the catalogue, not from the case, so a changed price
    // needs no change here. A price of -1 marks a variant earned through an advertisement and
    // reads "FREE".
    const int price = cars().GetCar(c.car, c.type)->price;
    EXPECT_EQ(textOf("CarPrice"), price == -1 ? "FREE" : std::to_string(price));
    // The name belongs to the car, whichever variant is browsed, so it is looked up by car index
    // alone.
    EXPECT_EQ(textOf("CarName"), cars().GetCarName(c.car));
}

// The first two cases lie on either side of the 600 coins that variant 1 of car 0 costs: 600 buys
// it, 599 does not, so a price equal to the balance is affordable. The two rewarded cases differ
// just in coins, 0 against 5000, which shows that the balance plays no part when the price is -1.
INSTANTIATE_TEST_SUITE_P(garage, garagePrices,
                         testing::Values(PriceCase{"ExactlyTheBalance", 0, 1, 600, true, false},
                                         PriceCase{"OneCoinShort", 0, 1, 599, false, false},
                                         PriceCase{"WellShort", 2, 2, 10, false, false},
                                         PriceCase{"RewardedAtNoCoins", 1, 1, 0, true, true},
                                         PriceCase{"RewardedWithCoins", 1, 1, 5000, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(garageMarket, BuyingAtExactlyTheBalanceLeavesNoCoinsAndMakesTheVariantTheCarInUse) {
    // Exactly the price of variant 1 of car 0, so the purchase goes through and leaves 600 - 600 =
    // 0.
    openHome(600);
    tap("MarketButton");
    tap("MarketCar0");
    tap("MarketVariant1");
    tap("BuyButton");
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(CarClass_G::isCarbought(0, 1));
    // Buying selects as well: the stored car and type move to the new variant without a further
    // tap.
    EXPECT_EQ(Gprefs::UsingCarIndex(), 0);
    EXPECT_EQ(Gprefs::UsingCarType(), 1);
    EXPECT_FALSE(visible("BuyButton"));
    EXPECT_TRUE(visible("AlreadyOwned"));
    EXPECT_EQ(textOf("CoinBalance"), "0");
    tap("MenuButton");
    // Leaves room for changes that take effect on a later frame before the variant row and the
    // showroom car are read.
    frames(10);
    EXPECT_TRUE(visible("MenuVariantRow")) << "two owned variants of the car in use";
    EXPECT_TRUE(visible("MenuVariant0"));
    EXPECT_TRUE(visible("MenuVariant1"));
    // Car 0 has no variant 2 (the VariantTooLarge case further down counts on the same limit), so
    // the third button of the row has nothing to stand for.
    EXPECT_FALSE(visible("MenuVariant2"));
    // Finding a Carcontroller shows that the object on show is a real car; its name then tells
    // which variant was built.
    Carcontroller* shown = garage().menucarsworld->lastInstantiatedCAR->getComponent<Carcontroller>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(garage().menucarsworld->lastInstantiatedCAR->name, "RutterRidge") << "the new car is on show";
    tap("MenuVariant0");
    EXPECT_EQ(Gprefs::UsingCarType(), 0);
    // Switching variants replaces the showroom car: two cars here would mean that the old one was
    // left standing under the new one.
    EXPECT_EQ(carsIn(*garage().menucarsworld), 1);
}

TEST_F(garageMarket, AScriptTappingADisabledBuyButtonPaysNothingAndBuysNothing) {
    openHome(599);
    tap("MarketButton");
    // No car is tapped first: the market opens on the car in use, car 0, so this browses its 600
    // coin variant with one coin too few.
    tap("MarketVariant1");
    // The premise of the test. If the button took taps, the lines after it would be checking an
    // ordinary purchase.
    ASSERT_FALSE(takesTaps("BuyButton"));
    tap("BuyButton");
    EXPECT_EQ(coins(), 599);
    EXPECT_FALSE(CarClass_G::isCarbought(0, 1));
    // Nor through the operation itself, as a control bound to it would call it.
    garage().BuyButtonClicked();
    EXPECT_EQ(coins(), 599);
    EXPECT_FALSE(CarClass_G::isCarbought(0, 1));
}

TEST_F(garageMarket, AVariantPricedMinusOneAsksForTheAdvertisementAndIsGrantedOnlyOnItsReward) {
    openHome(5000);
    tap("MarketButton");
    tap("MarketCar1");
    tap("MarketVariant1");
    // Opening the screen and browsing may have logged events of their own. Clearing them here
    // makes lastEvent() below the one that the buy tap caused.
    rut::AnalyticsSdk::reset();
    tap("BuyButton");
    // A substring search: find gives npos when the text is absent, and whatever else the event
    // carries is left open.
    EXPECT_NE(rut::AnalyticsSdk::lastEvent().find("buy_car_1"), std::string::npos)
        << rut::AnalyticsSdk::lastEvent();
    EXPECT_FALSE(CarClass_G::isCarbought(1, 1)) << "nothing before the reward";
    EXPECT_EQ(coins(), 5000);
    garage().grantCar(1, 1);  // what the advertisement's reward runs, for the variant it was asked for
    EXPECT_TRUE(CarClass_G::isCarbought(1, 1));
    // Variant 0 of car 1 was not bought, so owning a higher variant does not depend on owning the
    // ones below it.
    EXPECT_EQ(CarClass_G::GetMaksimumBoughtType(1), 1);
    EXPECT_EQ(coins(), 5000) << "a rewarded car costs no coins";
    // The grant selects the variant just as a purchase with coins does.
    EXPECT_EQ(Gprefs::UsingCarIndex(), 1);
    EXPECT_EQ(Gprefs::UsingCarType(), 1);
    EXPECT_TRUE(visible("AlreadyOwned"));
    EXPECT_TRUE(visible("RewardedBuyBadge")) << "the badge follows the price alone";
}

TEST_F(garageMarket, ChoosingACarWithoutTheVariantInUseTakesItsHighestOwnedVariant) {
    // Car 2 is owned at variants 0 and 2 with a gap at 1, and car 0 at 0 and 1. Falling back to
    // the first owned variant would give 0 for both cars, so the two switches below tell "highest"
    // from "first". All of it is stored before openHome, which reads the selection as the screen
    // loads.
    CarClass_G::Carbought(2, 0);
    CarClass_G::Carbought(2, 2);
    store->setInt("carTypeIndex", 1);
    CarClass_G::Carbought(0, 1);
    openHome(0);
    EXPECT_TRUE(visible("MenuCar2"));
    EXPECT_FALSE(visible("MenuCar1"));
    tap("MenuCar2");
    EXPECT_EQ(Gprefs::UsingCarIndex(), 2);
    EXPECT_EQ(Gprefs::UsingCarType(), 2) << "type 1 of car 2 is not owned: the highest owned is";
    EXPECT_EQ(textOf("StatusPower"), std::to_string(cars().getPowerValue(2, 2)) + " hp");
    tap("MenuCar0");
    EXPECT_EQ(Gprefs::UsingCarType(), 1) << "car 0 has no type 2 owned: its highest owned, 1";
    EXPECT_EQ(Gprefs::UsingCarIndex(), 0);
}

struct SliderCase {
    int value, min, max;
    // The slider position on the 0 to 10 scale.
    float expected;
};

// The position is (value - min) / (max - min) x 10, held within 0 and 10. 150 in 100..200 gives 50
// / 100 x 10 = 5; 250 would give 15 and stops at 10; 50 would give -5 and stops at 0. In 7..7 the
// range has no width, and the result is 0 instead of a division by zero. sliderValue needs no
// garage object, so this is a plain TEST without the home screen.
TEST(garageStatus, TheSliderShowsTheStatBetweenItsMinAndMaxOnATenPointScale) {
    for (const SliderCase& c : {SliderCase{150, 100, 200, 5}, SliderCase{100, 100, 200, 0},
                                SliderCase{200, 100, 200, 10}, SliderCase{250, 100, 200, 10},
                                SliderCase{50, 100, 200, 0}, SliderCase{3, 0, 10, 3}, SliderCase{7, 7, 7, 0}})
        EXPECT_FLOAT_EQ(MarketController::sliderValue(c.value, c.min, c.max), c.expected)
            << c.value << " in " << c.min << ".." << c.max;
}

TEST_F(garageMarket, TheStatusPanelShowsTheBrowsedVariantsStats) {
    openHome(0);
    // A range set by the test makes the slider position known whatever the catalogue's extremes
    // are: (650 - 600) / (700 - 600) x 10 = 5. It has to be in place before the car is tapped,
    // because that tap fills the panel.
    garage().minPower = 600;
    garage().maxPower = 700;
    CarContainer::setPowerLevel(2, 0, 14);  // 510 + 140 = 650
    tap("MarketButton");
    tap("MarketCar2");
    EXPECT_EQ(textOf("StatusPower"), "650 hp");
    EXPECT_FLOAT_EQ(garage().sliderPower->value, 5.0f);
    EXPECT_EQ(textOf("StatusSuspension"), "Lvl 5");
    EXPECT_EQ(textOf("StatusHandling"), "6");
    // A handling stat of 6 lands at 6.0, so the slider's range for it maps the stat onto itself,
    // as 0 to 10 does.
    EXPECT_FLOAT_EQ(garage().sliderHandles->value, 6.0f);
}

// ---------------------------------------------------------------------------------------------
// The wheel shop and the rig

class garageWheels : public GarageFixture {
protected:
    // Looked up on each call, so that it follows the garage of the scene now loaded instead of
    // keeping an old transform.
    rut::Transform& rig() { return *garage().camorbit; }
    // The wheel model the showroom car shows on its first wheel.
    int shownWheel() {
        // Gives the index in wheelList of the one enabled model, or a value that no wheel has: -2
        // without a car or a wheel, -1 when no model is enabled, 99 when more than one is. With
        // models 1 and 3 both enabled, shown becomes 1 and then 99, so a comparison with a real
        // index fails instead of passing on the first match. Empty entries are skipped.
        rut::SceneObject* car = garage().menucarsworld->lastInstantiatedCAR.get();
        JointedWheel* w = car ? car->getComponentInChildren<JointedWheel>() : nullptr;
        if (!w) return -2;
        int shown = -1;
        for (size_t i = 0; i < w->wheelList.size(); ++i)
            if (w->wheelList[i] && w->wheelList[i]->enabled()) shown = shown == -1 ? static_cast<int>(i) : 99;
        return shown;
    }
};

TEST_F(garageWheels, TheWheelShopViewsTheWheelInUseThenBuysAndUsesAnother) {
    store->setInt("wheel_index", 0);
    // 400 coins is exactly the price of wheel 2 and less than the 600 of wheel 3, so one balance
    // covers both the accepted and the refused purchase.
    openHome(400);
    tap("WheelShopButton");
    frames(30);
    EXPECT_TRUE(visible("WheelPanel"));
    EXPECT_FALSE(visible("UpgradePanel"));
    EXPECT_FALSE(visible("WheelShopButton"));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(visible("Wheel" + std::to_string(i))) << i;
    // The shop opens viewing the wheel in use, which is why the in-use mark shows and the buy
    // button does not.
    EXPECT_EQ(garage().clickedindex, 0);
    EXPECT_TRUE(visible("WheelInUse"));
    EXPECT_FALSE(visible("BuyWheelButton"));
    EXPECT_EQ(textOf("WheelName"), "Stock");
    // Tapping a wheel views it and puts it on the showroom car, but buys nothing: the coins stay
    // at 400 until the buy button is tapped.
    tap("Wheel2");
    EXPECT_EQ(textOf("WheelName"), "Gritter");
    EXPECT_EQ(textOf("WheelPrice"), "400");
    EXPECT_EQ(shownWheel(), 2) << "the showroom car wears the wheel being viewed";
    ASSERT_TRUE(takesTaps("BuyWheelButton"));
    tap("Wheel3");
    EXPECT_FALSE(takesTaps("BuyWheelButton")) << "600 is more than 400";
    EXPECT_FLOAT_EQ(alphaOf("BuyWheelButton"), 0.5f);
    // A tap on the disabled button has to leave the balance alone.
    tap("BuyWheelButton");
    EXPECT_EQ(coins(), 400);
    // The buy button acts on the wheel being viewed, so wheel 2 has to be viewed again after wheel
    // 3.
    tap("Wheel2");
    tap("BuyWheelButton");
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(WheelClass_G::isWheelBought(2));
    // As with cars, buying also puts the wheel in use.
    EXPECT_EQ(Gprefs::UsingWheelIndex(), 2);
    EXPECT_TRUE(visible("WheelInUse"));
    // Since the purchase wheel 0 is owned but not in use, the third state beside "in use" and "for
    // sale", and it gets the use button.
    tap("Wheel0");
    EXPECT_TRUE(visible("UseWheelButton"));
    tap("UseWheelButton");
    EXPECT_EQ(Gprefs::UsingWheelIndex(), 0);
    // Leaves the shop while a wheel that was not bought is on view: closing has to drop the
    // preview, so the car goes from wheel 1 back to wheel 0.
    tap("Wheel1");
    EXPECT_EQ(shownWheel(), 1);
    tap("WheelShopCloseButton");
    EXPECT_EQ(shownWheel(), 0) << "back in the menu the car wears the wheel in use";
    EXPECT_FALSE(visible("WheelPanel"));
    EXPECT_TRUE(visible("UpgradePanel"));
}

TEST_F(garageWheels, OpeningTheShopWithoutAViewedWheelHighlightsTheWheelInUse) {
    // Marked as owned first, so that the stored selection below is one that a player could have
    // made.
    WheelClass_G::WheelBought(4);
    store->setInt("wheel_index", 4);
    openHome(0);
    // -1 stands for "no wheel viewed yet". It is set by hand so that the shop has to fall back to
    // the wheel in use.
    garage().clickedindex = -1;
    tap("WheelShopButton");
    EXPECT_EQ(garage().clickedindex, 4);
    rut::SceneObject* b = find("Wheel4");
    ASSERT_TRUE(b);
    // The highlight is found as child 0 of the wheel button, so this test depends on the order of
    // the button's children.
    EXPECT_TRUE(b->transform().getChild(0)->object().activeSelf()) << "its highlight";
    // Wheel 0 is checked too, since a highlight left on the first button would otherwise go
    // unnoticed.
    EXPECT_FALSE(find("Wheel0")->transform().getChild(0)->object().activeSelf());
    EXPECT_TRUE(visible("WheelInUse"));
}

// The signed shortest turn from a to b in degrees, from -180 up to but not including 180. From 350
// to 20: 20 - 350 + 540 = 210, the remainder by 360 is 210, less 180 is 30, where a plain
// subtraction would give -330. Adding 540 keeps the sum positive for angles between 0 and 360,
// which fmod needs to act as a modulus.
float yawDelta(float a, float b) {
    float d = std::fmod(b - a + 540.0f, 360.0f) - 180.0f;
    return d;
}

TEST_F(garageWheels, ADragTurnsTheRigOnceByAFractionOfTheScreenWidthTimes120Degrees) {
    openHome(0);
    frames(30);
    const Vector3 before = rig().localEulerAngles();
    // Taken in world space as well: a parent turned by the same drag would leave the local yaw
    // right and show up here.
    const rut::Vector3 worldBefore = rig().eulerAngles();
    // The middle of the screen is the showroom: no control there.
    ASSERT_FALSE(pointerOnControl({270, 330}));
    drag({270, 330}, 135, 0, 5);  // a quarter of the 540 pixel width
    EXPECT_NEAR(yawDelta(before.y, rig().localEulerAngles().y), 30.0f, 0.05f);
    EXPECT_NEAR(rig().localEulerAngles().x, before.x, 0.05f) << "the pitch stays";
    EXPECT_NEAR(yawDelta(worldBefore.y, rig().eulerAngles().y), 30.0f, 0.05f) << "nothing else turned it";
    // A new baseline, because the first drag's 30 degrees stay on the rig.
    const Vector3 mid = rig().localEulerAngles();
    drag({270, 330}, 0, 200, 5);
    EXPECT_NEAR(yawDelta(mid.y, rig().localEulerAngles().y), 0.0f, 0.05f) << "vertical movement does nothing";
    EXPECT_NEAR(rig().localEulerAngles().x, mid.x, 0.05f);
    // A press on a control is no drag.
    rut::Vector2 play;
    ASSERT_TRUE(rut::UISystem::screenCenterOf(*find("PlayButton"), play));
    // If this press counted as a drag, 100 pixels would turn the rig by 100 / 540 x 120, about 22
    // degrees, far beyond the tolerance.
    drag(play, 100, 0, 3);
    EXPECT_NEAR(yawDelta(mid.y, rig().localEulerAngles().y), 0.0f, 0.05f);
}

TEST_F(garageWheels, TheWheelShopMovesTheRigToTheWheelViewAndHoldsItAgainstDrags) {
    openHome(0);
    frames(30);
    tap("WheelShopButton");
    frames(30);  // 0.3 s and more
    const rut::Transform& view = *garage().WheelPOSCamOrbit;
    EXPECT_NEAR((rig().localPosition() - view.localPosition()).magnitude(), 0.0f, 1e-3f);
    // The angle between two rotations avoids comparing Euler angles, which can differ in numbers
    // for one and the same orientation.
    EXPECT_NEAR(rut::Quaternion::angle(rig().localRotation(), view.localRotation()), 0.0f, 0.1f);
    // With the shop closed, 200 pixels would turn the rig by about 44 degrees.
    drag({270, 250}, 200, 0, 5);
    EXPECT_NEAR(rut::Quaternion::angle(rig().localRotation(), view.localRotation()), 0.0f, 0.1f)
        << "no turning while the wheel shop is open";
    tap("WheelShopCloseButton");
    frames(6);  // 0.1 s: on its way back
    // Still away from the origin after 0.1 s: the rig glides back and does not jump.
    EXPECT_GT(rig().localPosition().magnitude(), 1e-3f);
    frames(12);  // past 0.2 s
    EXPECT_NEAR(rig().localPosition().magnitude(), 0.0f, 1e-3f) << "back at the origin";
    EXPECT_NEAR(rut::Quaternion::angle(rig().localRotation(), view.localRotation()), 0.0f, 0.1f)
        << "the wheel-view rotation is kept";
    const float yaw = rig().localEulerAngles().y;
    // Dragging left turns the other way: -135 / 540 x 120 = -30 degrees, measured from the yaw
    // that the wheel view left behind.
    drag({270, 330}, -135, 0, 5);
    EXPECT_NEAR(yawDelta(yaw, rig().localEulerAngles().y), -30.0f, 0.05f)
        << "a later drag turns on from there";
}

// ---------------------------------------------------------------------------------------------
// Bad stored data and broken catalogue entries

struct StoredCase {
    const char* name;
    int car, type, wheel;
    // Car and type are reset as a pair: one of them out of range sets both to 0. The wheel is
    // judged on its own.
    bool carReset, wheelReset;
};

class garageStored : public GarageFixture, public testing::WithParamInterface<StoredCase> {};

TEST_P(garageStored, SelectionsOutsideTheCatalogueFallBackToTheFirstCarAndWheel) {
    const StoredCase& c = GetParam();
    // Stored before openHome, because the selection is checked while the home screen loads.
    store->setInt("carIndex", c.car);
    store->setInt("carTypeIndex", c.type);
    store->setInt("wheel_index", c.wheel);
    openHome(0);
    // The default of -9 is stored by none of the cases, so a missing key cannot pass for a reset
    // to 0.
    EXPECT_EQ(store->getInt("carIndex", -9), c.carReset ? 0 : c.car);
    EXPECT_EQ(store->getInt("carTypeIndex", -9), c.carReset ? 0 : c.type);
    EXPECT_EQ(store->getInt("wheel_index", -9), c.wheelReset ? 0 : c.wheel);
    // Car and type share one message, so a bad pair gives a single error line.
    EXPECT_EQ(countLog("stored car in use", rut::LogLevel::Error), c.carReset ? 1 : 0);
    EXPECT_EQ(countLog("stored wheel in use", rut::LogLevel::Error), c.wheelReset ? 1 : 0);
    EXPECT_EQ(carsIn(*garage().menucarsworld), 1);
}

// The limits are tried from both ends. Variant 2 is too large for car 0 yet accepted for car 2 in
// AllInside, so the limit is each car's own. Wheel 5 is the last one inside, 6 the first outside.
// AllInside keeps its values although the test marks none of them as owned: the check is about
// range, not ownership.
INSTANTIATE_TEST_SUITE_P(garage, garageStored,
                         testing::Values(StoredCase{"CarTooLarge", 7, 0, 0, true, false},
                                         StoredCase{"CarNegative", -1, 0, 0, true, false},
                                         StoredCase{"VariantTooLarge", 0, 2, 0, true, false},
                                         StoredCase{"VariantNegative", 2, -3, 0, true, false},
                                         StoredCase{"WheelTooLarge", 0, 0, 6, false, true},
                                         StoredCase{"WheelNegative", 0, 0, -1, false, true},
                                         StoredCase{"AllInside", 2, 2, 5, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(garageMarket, ACarWhoseTemplateDoesNotLoadIsGreyedEmptyInTheShowroomAndNotDriven) {
    openHome(5000);
    // The catalogue as loaded is shared with every later load: break one entry, then come home.
    CarContainer& catalogue = *MainManager::instance->carManager()->container;
    // Just variant 0 of car 1 is broken; its variant 1 keeps a good template for the last step of
    // the test.
    catalogue.cars[1].mods[0].templateObj = rut::loadTemplate("templates/cars/NoSuchCar.json");
    // Owned and in use, so that the load meets the broken entry as the player's own selection and
    // not merely as a list item.
    CarClass_G::Carbought(1, 0);
    store->setInt("carIndex", 1);
    store->setInt("carTypeIndex", 0);
    // Drops what was logged up to here, so that the count of one below belongs to the second load.
    log.clear();
    MainManager::instance->onMainLoading = true;  // as the home button's load sets it
    // Loading the home scene again replaces the garage, so the calls below fetch the new one
    // through garage().
    ASSERT_TRUE(engine->loadSceneNow(0));
    frames(12);
    EXPECT_EQ(countLog("car 1 variant 0 ('Bogstomper') has no loadable template", rut::LogLevel::Error), 1);
    EXPECT_EQ(store->getInt("carIndex", -9), 0) << "the next run uses car 0 variant 0";
    EXPECT_EQ(store->getInt("carTypeIndex", -9), 0);
    // Owning the car keeps its button in the menu; that its template does not load makes the
    // button refuse taps.
    ASSERT_TRUE(visible("MenuCar1"));
    EXPECT_FALSE(takesTaps("MenuCar1"));
    tap("MarketButton");
    // Puts a good car in the market showroom first, so that the empty showroom below shows it
    // being cleared away.
    tap("MarketCar2");
    // Called directly, because the greyed button would not pass a tap on.
    garage().MarketSliderButtonClicked(1);
    EXPECT_EQ(carsIn(*garage().marketcarsworld), 0) << "nothing on show for it";
    EXPECT_FALSE(takesTaps("MarketCar1"));
    garage().MarketTipButtonClicked(1);
    EXPECT_EQ(carsIn(*garage().marketcarsworld), 1) << "its other variant builds";
}

}  // namespace

// Scripts and the trace find a control by its name, so each names one object of the home scene,
// with every list made (market, menu and wheel shop opened): a list button's own label once took
// the wheel shop's WheelName, and which of them a script read depended on the order of the scene.
TEST_F(garageWheels, EveryNamedControlNamesOneObjectOfTheHomeScene) {
    openHome(0);
    // Visits each mode in turn, so that the lists made on first opening exist before the objects
    // are counted.
    tap("MarketButton");
    tap("MenuButton");
    tap("WheelShopButton");
    frames(30);
    std::vector<std::string> names{
        "MarketButton",         "MenuButton",        "BuyButton",        "AlreadyOwned",   "RewardedBuyBadge",
        "UpgradeBadge",         "WheelShopButton",   "BuyWheelButton",   "UseWheelButton", "WheelInUse",
        "WheelShopCloseButton", "CoinBalance",       "CarName",          "CarPrice",       "WheelName",
        "WheelPrice",           "StatusPower",       "StatusSuspension", "StatusHandling", "LeagueButton",
        "LeaguePanel",          "LeagueCloseButton", "MyCups",           "MyPlace",        "MyNameField",
        "LeagueJoinHint"};
    // The empty part stands for the button itself: each of the three upgrades adds its own name
    // and three parts, twelve names in all.
    for (const char* up : {"UpgradeFuelButton", "UpgradeEarningButton", "UpgradePowerButton"})
        for (const char* part : {"", "Level", "Price", "Cover"}) names.push_back(std::string(up) + part);
    for (int i = 0; i < 3; ++i)
        for (const char* list : {"MarketCar", "MarketVariant", "MenuCar", "MenuVariant"})
            names.push_back(list + std::to_string(i));
    for (int i = 0; i < 6; ++i) names.push_back("Wheel" + std::to_string(i));
    // One name for each of the board's 100 rows. The board is closed here, so hidden objects have
    // to be counted too.
    for (int i = 0; i < 100; ++i) names.push_back("LeagueRow" + std::to_string(i));
    std::map<std::string, int> count;
    engine->forEachObject([&](rut::SceneObject& o) {
        // An object already marked for destruction can still be in the scene, and would look like
        // a second holder of its name.
        if (!o.destroyRequested()) ++count[o.name];
    });
    // Reading a name that was not met creates it with a count of 0, so a missing control fails
    // here just as a doubled one does.
    for (const std::string& n : names) EXPECT_EQ(count[n], 1) << n;
}

// A screen laid over the garage keeps its own presses: a drag across the league board or the
// settings once turned the car hidden behind them.
TEST_F(garageWheels, ADragOnAScreenLaidOverTheGarageLeavesTheShowroomAlone) {
    openHome(0);
    frames(30);
    struct Case {
        // The button that opens the screen, a control on it where the drag starts, and the button
        // that closes it.
        const char *open, *at, *close;
    } cases[] = {
        {"LeagueButton", "LeagueHint", "LeagueCloseButton"},
        {"SettingsButton", "SettingsTitle", "SettingsCloseButton"},
    };
    for (const Case& c : cases) {
        tap(c.open);
        frames(5);
        rut::Vector2 at;
        // find is tested first, so a missing control stops the test before its pointer is used.
        ASSERT_TRUE(find(c.at) && rut::UISystem::screenCenterOf(*find(c.at), at)) << c.at;
        const float before = rig().localEulerAngles().y;
        drag(at, 135, 0, 5);
        EXPECT_NEAR(yawDelta(before, rig().localEulerAngles().y), 0.0f, 0.05f) << c.at;
        // Both cases share one scene, so a screen has to be closed before the next one opens.
        tap(c.close);
        frames(5);
    }
    // The counter-check: the same 135 pixels turn the rig by 30 degrees once the screens are
    // closed, so the zero turns above came from the screens and not from a drag that does nothing.
    const float before = rig().localEulerAngles().y;
    drag({270, 330}, 135, 0, 5);
    EXPECT_NEAR(yawDelta(before, rig().localEulerAngles().y), 30.0f, 0.05f)
        << "the garage's own drag still turns it";
}
