// Vibration feedback and the settings toggle that silences it.
#include "run/RunFixture.h"
#include "ui/HapticMngr.h"

namespace {

using rut::Haptics;

class runHaptics : public RunFixture {
protected:
    // The handle of a running repetition is static and would outlast a test, so it is stopped on
    // both sides; in TearDown this comes before the base fixture's own clean-up.
    void SetUp() override {
        RunFixture::SetUp();
        HapticMngr::StopRegularHaptic();
    }
    void TearDown() override {
        HapticMngr::StopRegularHaptic();
        RunFixture::TearDown();
    }
    // The home screen with its settings panel open.
    void openSettings() {
        // Stored before the launch, this makes the game open on Home and not in a level.
        store->setInt("isMenuBtClicked", 1);
        launch();
        frames(10);
        ASSERT_EQ(scene(), "Home");
        ASSERT_TRUE(click("SettingsButton"));
        frames(1);
        ASSERT_TRUE(shown("SettingsPanel"));
    }
    // Calls light, medium and heavy once and returns how many patterns were played: 3 with
    // vibration on, 0 with it off.
    int pulsesOfAllThree() {
        const int before = Haptics::playCount();
        HapticMngr::HapticLight();
        HapticMngr::HapticMedium();
        HapticMngr::HapticHeavy();
        return Haptics::playCount() - before;
    }
};

TEST_F(runHaptics, AFreshStorePulsesAndTheSettingsPanelShowsTheOnLook) {
    openSettings();
    EXPECT_FALSE(shown("HapticOff"));
    EXPECT_TRUE(shown("HapticOn"));
    EXPECT_EQ(pulsesOfAllThree(), 3);
    // The heavy call comes last, so it is heavy that plays the medium pattern.
    EXPECT_EQ(Haptics::lastPattern(), Haptics::Pattern::MediumImpact);
}

TEST_F(runHaptics, EachToggleFlipsTheStoredFlagTheLookAndThePulses) {
    openSettings();
    struct Step {
        int32_t stored;
        bool onLook;
        int pulses;
    };
    // A fresh store counts as on, so the first press turns it off.
    for (const Step& s : {Step{0, false, 0}, Step{1, true, 3}, Step{0, false, 0}}) {
        ASSERT_TRUE(click("HapticButton"));
        frames(1);
        EXPECT_EQ(store->getInt("haptic_", -1), s.stored);
        EXPECT_EQ(shown("HapticOn"), s.onLook);
        EXPECT_EQ(shown("HapticOff"), !s.onLook);
        EXPECT_EQ(pulsesOfAllThree(), s.pulses);
    }
}

struct StoredFlagCase {
    int32_t flag;
    bool onLook;
    bool pulses;
    int32_t afterToggle;
};

void PrintTo(const StoredFlagCase& c, std::ostream* os) { *os << "haptic_ " << c.flag; }

class runHapticFlag : public runHaptics, public ::testing::WithParamInterface<StoredFlagCase> {};

// Pulses play for any flag but 0; only 1 shows as on, and the toggle writes only 0 and 1.
TEST_P(runHapticFlag, AnyNonZeroFlagPulsesButOnlyOneLooksOn) {
    const StoredFlagCase& c = GetParam();
    store->setInt("haptic_", c.flag);
    openSettings();
    EXPECT_EQ(shown("HapticOn"), c.onLook);
    EXPECT_EQ(shown("HapticOff"), !c.onLook);
    EXPECT_EQ(pulsesOfAllThree(), c.pulses ? 3 : 0);
    ASSERT_TRUE(click("HapticButton"));
    frames(1);
    EXPECT_EQ(store->getInt("haptic_", -1), c.afterToggle);
}

// For 2 and -1 the panel looks off while the pulses play, and the press stores 0, not 1: the
// toggle goes by the pulses and not by the look.
INSTANTIATE_TEST_SUITE_P(run, runHapticFlag,
                         ::testing::Values(StoredFlagCase{1, true, true, 0},
                                           StoredFlagCase{0, false, false, 1},
                                           StoredFlagCase{2, false, true, 0},
                                           StoredFlagCase{-1, false, true, 0}));

TEST_F(runHaptics, StoppingWithoutARepetitionDoesNothing) {
    launch();
    frames(10);
    HapticMngr::StopRegularHaptic();
    EXPECT_FALSE(HapticMngr::hptcrtn);
    EXPECT_FALSE(engine->findObject("HapticStaticObject"));
    EXPECT_EQ(Haptics::playCount(), 0);
}

TEST_F(runHaptics, RegularHapticRepeatsUntilStoppedOrItsSceneGoes) {
    launch();
    frames(10);
    // The first pulse plays at once, then one follows each half second: at 0, 0.5 and 1.0 s, which
    // makes three within the 62 frames.
    HapticMngr::RegularHaptic(0.5f);
    EXPECT_TRUE(engine->findObject("HapticStaticObject"));
    EXPECT_EQ(Haptics::playCount(), 1);
    frames(62);  // a little over a second: two more
    EXPECT_EQ(Haptics::playCount(), 3);
    HapticMngr::StopRegularHaptic();
    EXPECT_FALSE(HapticMngr::hptcrtn);
    // Two seconds, in which a repetition still running would have added about four pulses.
    frames(120);
    EXPECT_EQ(Haptics::playCount(), 3);

    // A repetition belongs to the scene that was open when it started.
    HapticMngr::RegularHaptic(0.25f);
    EXPECT_EQ(Haptics::playCount(), 4);
    // The repetition ends with its scene, without a call to stop it: at 0.25 s, 60 frames would
    // have added about four pulses.
    engine->loadScene("Level2");
    frames(60);
    EXPECT_FALSE(engine->findObject("HapticStaticObject"));
    EXPECT_EQ(Haptics::playCount(), 4);
    // This stop comes after the repetition's object has gone; it must leave the class ready to
    // start again with a new object.
    HapticMngr::StopRegularHaptic();
    HapticMngr::RegularHaptic(0.25f);
    EXPECT_EQ(Haptics::playCount(), 5);
    EXPECT_TRUE(engine->findObject("HapticStaticObject"));
}

}  // namespace
