// The car and wheel catalogue: ownership kept in the store, the car in use, the shown values.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/EngineSetup.h"
#include "garage/CarContainer.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/Template.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"
#include "vehicle/CarManager.h"

namespace {

// Gives each test an empty in-memory store bound as the global preferences. The ownership and
// level functions are static and take no store, so this binding is how they reach the values that
// the tests preset and inspect through store.
class garageCatalogue : public testing::Test {
protected:
    void SetUp() override {
        rut::Log::setEcho(false);
        store = rut::Store::openInMemory();
        rut::Prefs::bind(store.get());
        rut::Assets::setRoot(RUT_ASSETS_DIR);
        std::string why;
        engine = makeGameEngine({.store = store.get()}, why);
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // no test works with a null engine.
        ASSERT_TRUE(engine) << why;
    }
    void TearDown() override {
        // The engine was given a raw pointer to the store, so it goes first, while the store is
        // alive and bound. Echo is a global setting and is switched back on for the tests that
        // follow.
        engine.reset();
        rut::Prefs::bind(nullptr);
        rut::Log::setEcho(true);
    }
    // The ownership components, as the market scene has them.
    void openGarage() {
        rut::SceneObject& o = rut::SceneObject::create("Garage");
        cars = &o.addComponent<CarClass_G>();
        wheels = &o.addComponent<WheelClass_G>();
    }
    // Two cars with hand-set base stats.
    static CarContainer catalogue() {
        CarContainer c;
        // The last four numbers of a variant are its price, then base power, suspension and
        // handling. Alpha's second variant costs 900 and starts from 10, 20 and 30.
        CarData a{"Alpha", {Car{{}, {}, 0, 3, 4, 5}, Car{{}, {}, 900, 10, 20, 30}}};
        CarData b{"Bravo", {Car{{}, {}, -1, 7, 0, 2}}};
        c.cars = {a, b};
        return c;
    }

    // Declared before the engine, so that destruction in reverse order also takes the engine down
    // before its store.
    std::unique_ptr<rut::Store> store;
    std::unique_ptr<rut::Engine> engine;
    // Null until openGarage() runs. The scene object owns both components, so these pointers are
    // good only while the engine lives.
    CarClass_G* cars = nullptr;
    WheelClass_G* wheels = nullptr;
};

TEST_F(garageCatalogue, FreshStoreOwnsTheFirstCarAndWheelOnceTheOwnershipComponentsExist) {
    // Nothing is owned before the components exist, which shows that adding them is what grants
    // the first car and wheel, not a default in the lookup.
    EXPECT_FALSE(CarClass_G::isCarbought(0, 0));
    EXPECT_FALSE(WheelClass_G::isWheelBought(0));
    openGarage();
    EXPECT_EQ(CarClass_G::Instance.get(), cars);
    EXPECT_EQ(WheelClass_G::Instance.get(), wheels);
    EXPECT_TRUE(CarClass_G::isCarbought(0, 0));
    EXPECT_TRUE(WheelClass_G::isWheelBought(0));
    for (auto [c, t] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 3}})
        EXPECT_FALSE(CarClass_G::isCarbought(c, t));
    EXPECT_FALSE(WheelClass_G::isWheelBought(1));
    // Zero is also the answer for cars that aren't owned, so a highest type of 0 doesn't prove
    // ownership; isCarbought has to be asked as well.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(CarClass_G::GetMaksimumBoughtType(c), 0);
    EXPECT_EQ(store->getInt("iscarbought00", 0), 1);
    EXPECT_EQ(store->getInt("iswheelbought0", 0), 1);
    // A newer component takes over the instance.
    auto& again = rut::SceneObject::create("Garage2").addComponent<CarClass_G>();
    EXPECT_EQ(CarClass_G::Instance.get(), &again);
}

TEST_F(garageCatalogue, OwnershipFlagIsExactlyOneAndWheelPurchasesAreKept) {
    // Only a stored 1 counts as owned. A 2 or a 5 reads as not owned, and buying overwrites it
    // with 1.
    store->setInt("iscarbought10", 2);
    store->setInt("iswheelbought3", 5);
    EXPECT_FALSE(CarClass_G::isCarbought(1, 0));
    EXPECT_FALSE(WheelClass_G::isWheelBought(3));
    WheelClass_G::WheelBought(3);
    EXPECT_TRUE(WheelClass_G::isWheelBought(3));
    EXPECT_EQ(store->getInt("iswheelbought3", 0), 1);
}

TEST_F(garageCatalogue, BuyingRaisesTheHighestOwnedTypeOnlyUpward) {
    openGarage();
    struct Buy {
        int type, highest;
    };
    // Type 2 raises the highest to 2; types 1 and 0 then get their own flags but leave it at 2,
    // and type 3 lifts it to 3.
    for (const Buy b : {Buy{2, 2}, Buy{1, 2}, Buy{0, 2}, Buy{3, 3}}) {
        SCOPED_TRACE(b.type);
        CarClass_G::Carbought(4, b.type);
        EXPECT_TRUE(CarClass_G::isCarbought(4, b.type));
        EXPECT_EQ(CarClass_G::GetMaksimumBoughtType(4), b.highest);
        EXPECT_EQ(store->getInt("maxcartype4", -1), b.highest);
    }
    EXPECT_EQ(CarClass_G::GetMaksimumBoughtType(3), 0);
}

// Car and type are written side by side, so (1, 2) ends in 12, while (1, 12) and (11, 2) both end
// in 112. Pairs of single digits can't clash; an index of 10 or more can.
TEST_F(garageCatalogue, OwnershipKeyJoinsTheIndicesWithoutASeparator) {
    CarClass_G::Carbought(1, 2);
    EXPECT_EQ(store->getInt("iscarbought12", 0), 1);
    EXPECT_FALSE(CarClass_G::isCarbought(11, 2));
    CarClass_G::Carbought(1, 12);
    EXPECT_EQ(store->getInt("iscarbought112", 0), 1);
    EXPECT_TRUE(CarClass_G::isCarbought(11, 2)) << "car 1 type 12 and car 11 type 2 share one flag";
    EXPECT_EQ(CarClass_G::GetMaksimumBoughtType(11), 0) << "the highest type has its own key per car";
    EXPECT_EQ(CarClass_G::GetMaksimumBoughtType(1), 12);
}

TEST_F(garageCatalogue, ShownValuesAreBaseStatsPlusStoredLevels) {
    const CarContainer c = catalogue();
    struct Case {
        int car, mod, power, suspension, handling;  // levels
        int powerValue, suspensionValue, handlingValue;
    };
    // Power adds ten per level, suspension one per level plus a fixed one, handling one per level.
    // Bravo with base 7, 0, 2 and levels 2, 4, 6 shows 7 + 20 = 27, 0 + 1 + 4 = 5 and 2 + 6 = 8.
    for (const Case k : {Case{0, 0, 0, 0, 0, 3, 5, 5}, Case{0, 1, 0, 0, 0, 10, 21, 30},
                         Case{0, 1, 3, 0, 0, 40, 21, 30}, Case{1, 0, 2, 4, 6, 27, 5, 8}}) {
        SCOPED_TRACE(testing::Message() << k.car << "/" << k.mod);
        CarContainer::setPowerLevel(k.car, k.mod, k.power);
        CarContainer::setSuspensionLevel(k.car, k.mod, k.suspension);
        CarContainer::setHandlingLevel(k.car, k.mod, k.handling);
        EXPECT_EQ(c.getPowerValue(k.car, k.mod), k.powerValue);
        EXPECT_EQ(c.getSuspensionValue(k.car, k.mod), k.suspensionValue);
        EXPECT_EQ(c.getHandlingValue(k.car, k.mod), k.handlingValue);
    }
    EXPECT_EQ(store->getInt("carPower_0_1", -1), 3);
    EXPECT_EQ(store->getInt("carSuspension_1_0", -1), 4);
    EXPECT_EQ(store->getInt("carHandling_1_0", -1), 6);
    // A level that was never stored reads as 0, even for a car that no catalogue here holds.
    EXPECT_EQ(CarContainer::getPowerLevel(5, 5), 0);
}

TEST_F(garageCatalogue, CarInUseComesFromTheStoreAndTheTypeIgnoresTheCarGiven) {
    const CarContainer c = catalogue();
    // Neither index is stored yet, and both count as 0.
    EXPECT_EQ(c.getCurrentCar(), c.GetCar(0, 0));
    EXPECT_EQ(c.getCurrentCarIndex(), 0);
    store->setInt("carIndex", 0);
    store->setInt("carTypeIndex", 1);
    // The result points into the catalogue itself rather than to a copy, so it is valid only as
    // long as c is.
    EXPECT_EQ(c.getCurrentCar(), &c.cars[0].mods[1]);
    EXPECT_EQ(c.getCurrentCar()->price, 900);
    // Car 7 and car -3 don't exist, yet the stored type 1 comes back, so the argument isn't used
    // as an index.
    for (int car : {0, 1, 7, -3}) EXPECT_EQ(c.getCurrentCarMod(car), 1) << car;
    store->setInt("carIndex", 1);
    store->setInt("carTypeIndex", 0);
    EXPECT_EQ(c.getCurrentCarIndex(), 1);
    EXPECT_EQ(c.getCurrentCar(), &c.cars[1].mods[0]);
    EXPECT_EQ(c.getCurrentCar()->price, -1);
    EXPECT_EQ(c.GetCarName(0), "Alpha");
    EXPECT_EQ(c.GetCarName(1), "Bravo");
}

TEST_F(garageCatalogue, GameCatalogueReadsFromItsAssets) {
    rut::SceneObject* o = rut::instantiate(rut::loadTemplate("templates/CarManager.json"));
    ASSERT_TRUE(o);
    const CarContainer& c = *o->getComponent<CarManager>()->container;
    ASSERT_FALSE(c.cars.empty());
    ASSERT_FALSE(c.cars[0].mods.empty());
    const Car& first = c.cars[0].mods[0];
    EXPECT_TRUE(first.templateObj);
    EXPECT_EQ(c.getPowerValue(0, 0), first.power);
    // No levels are stored, so power shows its base value while suspension already shows one more
    // than its base.
    EXPECT_EQ(c.getSuspensionValue(0, 0), first.suspension + 1);
    EXPECT_EQ(c.getCurrentCar(), &first);
}

}  // namespace
