/*
 * Checks the preference accessors against an in-memory store, with no engine involved. Values go
 * in through an accessor and are read back from the store by key, or the other way round, so the
 * tests pin down key names and defaults as well as values. Key spellings matter as they stand: a
 * renamed key would no longer find what players have already saved.
 */
#include <gtest/gtest.h>

#include "game/PrefManager.h"
#include "platform/store/Store.h"

namespace {

class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        store = rut::Store::openInMemory();
        rut::Prefs::bind(store.get());
    }
    // Unbinds before the store member is destroyed, so the global binding does not point at a dead
    // store.
    void TearDown() override { rut::Prefs::bind(nullptr); }
    std::unique_ptr<rut::Store> store;
};

TEST_F(Prefs, FreshStoreReadsTheDefaults) {
    EXPECT_EQ(PrefManager::level(), 1);
    EXPECT_EQ(PrefManager::scene(), 0);
    EXPECT_EQ(PrefManager::money(), 0);
    EXPECT_EQ(PrefManager::highScore(), 0);
    EXPECT_EQ(PrefManager::loopCount(), 1);
    EXPECT_EQ(PrefManager::isMenuBtClicked(), 0);
    EXPECT_EQ(PrefManager::HAPTIC(), 1);
    EXPECT_EQ(PrefManager::nickname(), "Player");
    EXPECT_FLOAT_EQ(PrefManager::failMultiplier(), 1.0f);
    EXPECT_EQ(PrefManager::MyLeague(), 0);
    EXPECT_EQ(PrefManager::GetUpgradePower(3), 1);
    EXPECT_EQ(PrefManager::GetFuelMultiplierForLevel(4), 0);
    EXPECT_EQ(PrefManager::upgradeFuel(), 1);  // this accessor's own default
    // With nothing stored, the fallback given by the caller comes back; a default such as the 1
    // above lives in the accessor, not in the store.
    EXPECT_EQ(rut::Prefs::getInt("getUpgradeLevel_1", 0), 0);
    EXPECT_EQ(Gprefs::UsingCarIndex(), 0);
    EXPECT_EQ(Gprefs::UsingCarType(), 0);
    EXPECT_EQ(Gprefs::UsingWheelIndex(), 0);
    EXPECT_TRUE(store->entries().empty());  // reading writes nothing
}

TEST_F(Prefs, EachAccessorWritesItsOwnKey) {
    struct Case {
        std::function<void()> write;
        const char* key;
        int32_t value;
    };
    // SetUpgradePower and setUpgradePower differ only in their first letter but write different
    // keys: the first adds its index to the key, the second uses a fixed one.
    const Case cases[] = {
        {[] { PrefManager::setLevel(4); }, "gamelevel", 4},
        {[] { PrefManager::setScene(2); }, "scene", 2},
        {[] { PrefManager::setHighScore(37); }, "highScoree", 37},
        {[] { PrefManager::setLoopCount(5); }, "loopCountgame", 5},
        {[] { PrefManager::setIsMenuBtClicked(1); }, "isMenuBtClicked", 1},
        {[] { PrefManager::setHAPTIC(0); }, "haptic_", 0},
        {[] { PrefManager::SetFuelMultiplierForLevel(7, 14); }, "GetFuelMultiplierForLevel_7", 14},
        {[] { PrefManager::SetUpgradePower(12, 3); }, "getupgradepowerrr_12", 3},
        {[] { Gprefs::setUsingWheelIndex(2); }, "wheel_index", 2},
        {[] { Gprefs::setUsingCarIndex(1); }, "carIndex", 1},
        {[] { Gprefs::setUsingCarType(2); }, "carTypeIndex", 2},
        {[] { PrefManager::setTuto2Shown(1); }, "tuto2Shown", 1},
        {[] { PrefManager::setUpgradePower(3); }, "getUpgradeLevel_2", 3},
    };
    for (auto& c : cases) {
        c.write();
        // No case writes -99, so a missing key cannot pass for a stored value.
        EXPECT_EQ(store->getInt(c.key, -99), c.value) << c.key;
    }
    // All cases share one store, so an equal count shows that no two write the same key and none
    // writes an extra one.
    EXPECT_EQ(store->entries().size(), std::size(cases));
}

TEST_F(Prefs, CoinsAreOneKeyForBothAccessorClasses) {
    PrefManager::setMoney(250);
    EXPECT_EQ(Gprefs::Money(), 250);
    Gprefs::setMoney(90);
    EXPECT_EQ(PrefManager::money(), 90);
    EXPECT_EQ(store->getInt("money", 0), 90);
}

TEST_F(Prefs, LeagueIsCappedAtTwoThroughThisAccessor) {
    // The cap applies on writing: 5 is stored as 2, while 1 below is stored unchanged.
    PrefManager::setMyLeague(5);
    EXPECT_EQ(store->getInt("MYLEAGUE", -1), 2);
    PrefManager::setMyLeague(1);
    EXPECT_EQ(store->getInt("MYLEAGUE", -1), 1);
}

TEST_F(Prefs, StringsAndFloatsKeepTheirKinds) {
    PrefManager::setNickname("");
    // The default "Player" stands in only for a missing entry, not for an empty one.
    EXPECT_EQ(PrefManager::nickname(), "");  // stored as typed, the empty name included
    PrefManager::setFailMultiplier(0.6f);
    EXPECT_FLOAT_EQ(store->getFloat("failMultiplier", 0), 0.6f);
    PrefManager::setMoneyMultiplier(1.5f);
    EXPECT_FLOAT_EQ(PrefManager::moneyMultiplier(), 1.5f);
    // The accessor does no range check, so code that uses the position as an index has to do its
    // own.
    store->setInt("scene", -3);
    EXPECT_EQ(PrefManager::scene(), -3);  // values are returned as stored
}

}  // namespace
