// Whole runs through the level order: what follows a win, what the gameplay screen shows in a run.
#include "platform/ui/RankPopup.h"
#include "run/RunFixture.h"

namespace {

class runFlow : public RunFixture {
protected:
    // The win panel opens about 60 frames after the completion; the other five are margin. A
    // failed ASSERT_TRUE ends only this helper.
    void win() {
        mm().GameCompleted();
        frames(65);
        ASSERT_TRUE(shown("WinPanel"));
    }
};

TEST_F(runFlow, AfterWinningLevelOneTheNextLevelLoadsAtOnce) {
    startRun();
    win();
    Level* first = &level();
    ASSERT_TRUE(click("ContinueButton"));
    frames(1);
    EXPECT_TRUE(mm().onLevelLoading);
    EXPECT_TRUE(shown("LoadingPanel"));
    EXPECT_FALSE(shown("WinLeaderboardPage"));
    EXPECT_EQ(PrefManager::level(), 2);
    // Thirty frames is half a second, which is what loading at once means here: no leaderboard and
    // no two-second wait come between.
    ASSERT_TRUE(waitForNewRun(first, 30));
    EXPECT_EQ(scene(), "Level2");
    EXPECT_EQ(textOf("LevelText"), "Level 2");
    EXPECT_EQ(store->getInt("money", 0), 42);
}

TEST_F(runFlow, AfterWinningLevelTwoTheLeaderboardShowsAndTheLoadFollowsTwoSecondsAfterIt) {
    store->setInt("gamelevel", 2);
    store->setString("nickname", "Ana");
    // A known starting rank, so that the places gained can be checked as a range below.
    store->setInt("rankpopup_rank", 900);
    startRun();
    win();
    rut::Transform& reward = engine->findObject("WinRewardPage")->transform();
    ASSERT_TRUE(click("ContinueButton"));
    frames(1);
    EXPECT_EQ(PrefManager::level(), 3);
    // 2.1 x (10 + 15) = 52.5, paid as 52.
    EXPECT_EQ(store->getInt("money", 0), 52);
    // One frame after the press the page must be partway through shrinking, neither untouched nor
    // already gone.
    EXPECT_LT(reward.localScale().x, 1.0f);
    EXPECT_GT(reward.localScale().x, 0.0f);
    EXPECT_FALSE(mm().onLevelLoading);
    // No loading panel covers the shrinking page yet: a second press must not pay again.
    ASSERT_TRUE(click("ContinueButton"));
    frames(1);
    EXPECT_EQ(PrefManager::level(), 3);
    EXPECT_EQ(PrefManager::scene(), 1);
    EXPECT_EQ(store->getInt("money", 0), 52);

    ASSERT_GE(framesUntil([&] { return shown("WinLeaderboardPage"); }, 20), 0);
    EXPECT_FALSE(shown("WinRewardPage"));
    EXPECT_EQ(reward.localScale().x, 0.0f);
    rut::RankPopup* popup = rut::RankPopup::instance.get();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isShowing());
    // The new rank is stored while the popup is still running. The popup's own figure is compared
    // only once it has finished.
    const int rank = store->getInt("rankpopup_rank", 0);
    EXPECT_GE(900 - rank, 2);
    EXPECT_LE(900 - rank, 37);

    ASSERT_GE(framesUntil([&] { return !popup->isShowing(); }), 0);
    EXPECT_EQ(popup->shownRank(), rank);
    // One active Name text with the stored nickname is enough; the other rows carry other names.
    bool labelled = false;
    engine->forEachObject([&](rut::SceneObject& o) {
        if (o.name == "Name" && o.activeInHierarchy())
            if (auto* t = o.getComponent<rut::Text>()) labelled = labelled || t->text == "Ana";
    });
    EXPECT_TRUE(labelled);
    EXPECT_FALSE(mm().onLevelLoading);
    // Counted from the frame in which the popup closed: two seconds are 120 frames, with one frame
    // of leeway on each side.
    const int wait = framesUntil([&] { return mm().onLevelLoading; }, 200);
    EXPECT_GE(wait, 119);
    EXPECT_LE(wait, 121);
    // Loading has begun but the old level is still the current one, so it can serve as the level
    // to wait past.
    Level* first = &level();
    ASSERT_TRUE(waitForNewRun(first, 30));
    EXPECT_EQ(scene(), "Level2");
    EXPECT_EQ(textOf("LevelText"), "Level 3");
}

// Positions count from 0 and scene names from 1, so position 7 plays Level8. Position 23 plays
// Level24, the last, and winning it leads back to 0.
struct WrapCase {
    int32_t scene;
    const char* played;
    int32_t next;
    const char* nextScene;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.played; }

class runPlayOrder : public runFlow, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(runPlayOrder, WinningStepsThePlayPositionAndWrapsAfterTheLastLevel) {
    const WrapCase& c = GetParam();
    // Only the play position is stored. The level number stays at 1, so no leaderboard delays the
    // load and 30 frames are enough below.
    store->setInt("scene", c.scene);
    startRun();
    EXPECT_EQ(scene(), c.played);
    win();
    Level* first = &level();
    ui().ClickContinueBT(false);
    EXPECT_EQ(PrefManager::scene(), c.next);
    ASSERT_TRUE(waitForNewRun(first, 30));
    EXPECT_EQ(scene(), c.nextScene);
}

INSTANTIATE_TEST_SUITE_P(run, runPlayOrder,
                         ::testing::Values(WrapCase{0, "Level1", 1, "Level2"},
                                           WrapCase{1, "Level2", 2, "Level3"},
                                           WrapCase{2, "Level3", 3, "Level4"},
                                           WrapCase{7, "Level8", 8, "Level9"},
                                           WrapCase{23, "Level24", 0, "Level1"}));

// Counts activations, to see the coin counter's appear animation restart.
struct EnableCounter : rut::Component {
    int enables = 0;
    void onEnable() override { ++enables; }
};

TEST_F(runFlow, CoinsCountFromNoneInEveryRunAndEachRestartsTheCounterAnimation) {
    startRun();
    ui().AddCoin();
    ui().AddCoin();
    EXPECT_EQ(textOf("CoinCount"), "2");
    ASSERT_TRUE(click("ResetButton"));
    frames(125);
    Level* first = &level();
    ASSERT_TRUE(click("ClaimButton"));
    ASSERT_TRUE(waitForNewRun(first));
    EXPECT_EQ(textOf("CoinCount"), "0");
    auto& counter = engine->findObject("CoinPanel")->addComponent<EnableCounter>();
    // Adding the component may already have enabled it once, so only the difference from here on
    // is counted.
    const int before = counter.enables;
    for (int i = 0; i < 3; ++i) ui().AddCoin();
    EXPECT_EQ(ui().totalCoin, 3);
    EXPECT_EQ(textOf("CoinCount"), "3");
    // One activation per coin: the panel is switched on anew each time even though it is already
    // showing.
    EXPECT_EQ(counter.enables - before, 3);
    EXPECT_TRUE(shown("CoinPanel"));
}

TEST_F(runFlow, ProgressSliderRunsFromNoneToTenOnceTheRaceStarted) {
    launch();
    frames(10);
    rut::Slider& slider = *ui().gameProgressSlider;
    EXPECT_EQ(slider.minValue, 0.0f);
    EXPECT_EQ(slider.maxValue, 10.0f);
    // Before tap to start the marker stays and the slider keeps its value.
    placeMarkerAt(0.5f, 150);
    frames(2);
    EXPECT_EQ(slider.value, 0.0f);
    // The body now stands at 0.5 x 150 - 11 = 64, yet the marker has not followed it to 75.
    EXPECT_EQ(engine->findObject("me")->transform().position().z, 11.0f);

    ASSERT_TRUE(click("TapToStartButton"));
    frames(2);
    EXPECT_NEAR(slider.value, 5.0f, 0.01f);
    placeMarkerAt(0.379f, 150);
    EXPECT_NEAR(slider.value, 3.79f, 0.01f);
    // 11 units before the end the marker reaches it.
    placeMarkerAt(1.0f, 150);
    // The body is at 139 and its marker at 150, so the slider is full before the car itself gets
    // there.
    EXPECT_NEAR(slider.value, 10.0f, 1e-4f);
}

TEST_F(runFlow, RivalPanelIsHiddenEveryFrameInNormalPlayAndLeftAloneInTestMode) {
    startRun();
    ASSERT_TRUE(ui().aiPanelInGame);
    for (bool testMode : {false, true}) {
        mm().fastStart = testMode;
        // Switched on again before each frame, so that the frame has something to hide.
        ui().aiPanelInGame->setActive(true);
        frames(1);
        EXPECT_EQ(ui().aiPanelInGame->activeSelf(), testMode) << (testMode ? "test mode" : "normal play");
    }
}

TEST_F(runFlow, ADuelLevelIsRacedWithItsFlagClearedSoTheVersusPanelStaysHidden) {
    startRun();
    EXPECT_EQ(level().spline.get(), engine->findObject("RaceSpline")->getComponent<rut::SplineComputer>());
    auto& duel = rut::SceneObject::create("DuelLevel").addComponent<Level>();
    duel.isAi = true;
    // One frame is enough for the level to clear its own flag.
    frames(1);
    EXPECT_FALSE(duel.isAi);

    auto& vs = rut::SceneObject::create("VersusPanel");
    vs.setActive(false);
    ui().vsPanel = rut::Ref<rut::SceneObject>(&vs);
    ui().OpenVsPanel();
    EXPECT_FALSE(vs.activeSelf());
    // No frame runs between setting the flag and opening the panel, so nothing has cleared it yet.
    // This is the only way here to see the panel open.
    level().isAi = true;
    ui().OpenVsPanel();
    EXPECT_TRUE(vs.activeSelf());
}

}  // namespace
