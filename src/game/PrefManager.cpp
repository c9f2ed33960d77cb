/*
 * Gives typed access to the saved settings and progress of the player. Each getter reads the store
 * afresh and names the default for a missing key, and each setter writes straight to it, so no
 * copy is held here that could go stale. PrefManager and Gprefs share the "money" key and so see
 * the same balance.
 */
#include "game/PrefManager.h"

#include "platform/store/Store.h"

using rut::Prefs;

// Defines a getter and setter pair around a single key, so the two cannot drift apart.
#define RUT_INT_PREF(Cls, Get, Set, Key, Default)              \
    int32_t Cls::Get() { return Prefs::getInt(Key, Default); } \
    void Cls::Set(int32_t v) { Prefs::setInt(Key, v); }

// The keys are the names in the player's store. Correcting an odd spelling such as "highScoree"
// would lose saved values to the default.
RUT_INT_PREF(PrefManager, level, setLevel, "gamelevel", 1)
RUT_INT_PREF(PrefManager, scene, setScene, "scene", 0)
RUT_INT_PREF(PrefManager, money, setMoney, "money", 0)
RUT_INT_PREF(PrefManager, highScore, setHighScore, "highScoree", 0)
RUT_INT_PREF(PrefManager, loopCount, setLoopCount, "loopCountgame", 1)
RUT_INT_PREF(PrefManager, isMenuBtClicked, setIsMenuBtClicked, "isMenuBtClicked", 0)
RUT_INT_PREF(PrefManager, HAPTIC, setHAPTIC, "haptic_", 1)
RUT_INT_PREF(PrefManager, SOUND, setSOUND, "sound_", 1)
RUT_INT_PREF(PrefManager, oyunAcilisSayisi, setOyunAcilisSayisi, "oyunAcilisSayisi", 0)
RUT_INT_PREF(PrefManager, upgradeFuel, setUpgradeFuel, "getUpgradeLevel_0", 1)
RUT_INT_PREF(PrefManager, upgradePower, setUpgradePower, "getUpgradeLevel_2", 1)
RUT_INT_PREF(PrefManager, tuto2Shown, setTuto2Shown, "tuto2Shown", 0)
RUT_INT_PREF(PrefManager, tuto3Shown, setTuto3Shown, "tuto3Shown", 0)
RUT_INT_PREF(Gprefs, Money, setMoney, "money", 0)
RUT_INT_PREF(Gprefs, UsingWheelIndex, setUsingWheelIndex, "wheel_index", 0)
RUT_INT_PREF(Gprefs, UsingCarIndex, setUsingCarIndex, "carIndex", 0)
RUT_INT_PREF(Gprefs, UsingCarType, setUsingCarType, "carTypeIndex", 0)

std::string PrefManager::nickname() { return Prefs::getString("nickname", "Player"); }
void PrefManager::setNickname(const std::string& v) { Prefs::setString("nickname", v); }
float PrefManager::failMultiplier() { return Prefs::getFloat("failMultiplier", 1.0f); }
void PrefManager::setFailMultiplier(float v) { Prefs::setFloat("failMultiplier", v); }
float PrefManager::moneyMultiplier() { return Prefs::getFloat("moneyMultiplier", 1.0f); }
void PrefManager::setMoneyMultiplier(float v) { Prefs::setFloat("moneyMultiplier", v); }

int32_t PrefManager::MyLeague() { return Prefs::getInt("MYLEAGUE", 0); }
// Caps the league at 2: storing 5 leaves 2. Negative values pass unchanged.
void PrefManager::setMyLeague(int32_t v) {
    Prefs::setInt("MYLEAGUE", v);
    while (Prefs::getInt("MYLEAGUE", 0) > 2) Prefs::setInt("MYLEAGUE", 2);
}

// Each index has its own key, so index 3 reads "GetFuelMultiplierForLevel_3".
// MainManager::SetFuelTime adds the value as seconds and does not multiply by it.
int32_t PrefManager::GetFuelMultiplierForLevel(int32_t indx) {
    return Prefs::getInt("GetFuelMultiplierForLevel_" + std::to_string(indx), 0);
}
void PrefManager::SetFuelMultiplierForLevel(int32_t indx, int32_t val) {
    Prefs::setInt("GetFuelMultiplierForLevel_" + std::to_string(indx), val);
}
// Separate from upgradePower, which uses the key "getUpgradeLevel_2". An index never stored reads
// as 1.
int32_t PrefManager::GetUpgradePower(int32_t indx) {
    return Prefs::getInt("getupgradepowerrr_" + std::to_string(indx), 1);
}
void PrefManager::SetUpgradePower(int32_t indx, int32_t val) {
    Prefs::setInt("getupgradepowerrr_" + std::to_string(indx), val);
}
