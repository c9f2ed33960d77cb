#pragma once
#include <cstdint>
#include <string>

// Accessors over the persistent store for the game's common values. They hold nothing: every read
// goes to the store, every write straight to it.
class PrefManager {
public:
    static int32_t level();
    static void setLevel(int32_t v);
    static int32_t scene();
    static void setScene(int32_t v);
    static int32_t money();
    static void setMoney(int32_t v);
    static int32_t highScore();
    static void setHighScore(int32_t v);
    static int32_t loopCount();
    static void setLoopCount(int32_t v);
    static int32_t isMenuBtClicked();
    static void setIsMenuBtClicked(int32_t v);
    static int32_t HAPTIC();
    static void setHAPTIC(int32_t v);
    // The sound setting: 1 on (the default), 0 off; kept beside the haptics one.
    static int32_t SOUND();
    static void setSOUND(int32_t v);
    static std::string nickname();
    static void setNickname(const std::string& v);
    static float failMultiplier();
    static void setFailMultiplier(float v);
    // Writing a league above 2 leaves 2: this accessor caps the stored league.
    static int32_t MyLeague();
    static void setMyLeague(int32_t v);

    static int32_t GetFuelMultiplierForLevel(int32_t indx);
    static void SetFuelMultiplierForLevel(int32_t indx, int32_t val);
    static int32_t GetUpgradePower(int32_t indx);
    static void SetUpgradePower(int32_t indx, int32_t val);

    // Declared for completeness of the accessor set; the game does not use them.
    static int32_t oyunAcilisSayisi();
    static void setOyunAcilisSayisi(int32_t v);
    static int32_t upgradeFuel();
    static void setUpgradeFuel(int32_t v);
    static int32_t upgradePower();
    static void setUpgradePower(int32_t v);
    static int32_t tuto2Shown();
    static void setTuto2Shown(int32_t v);
    static int32_t tuto3Shown();
    static void setTuto3Shown(int32_t v);
    static float moneyMultiplier();
    static void setMoneyMultiplier(float v);
};

class Gprefs {
public:
    static int32_t Money();
    static void setMoney(int32_t v);
    static int32_t UsingWheelIndex();
    static void setUsingWheelIndex(int32_t v);
    static int32_t UsingCarIndex();
    static void setUsingCarIndex(int32_t v);
    static int32_t UsingCarType();
    static void setUsingCarType(int32_t v);
};
