/*
 * Plays the game frame by frame against a store the tests can preset, then checks the active
 * scene, the shown texts, the stored values and the number of live managers. In the launch tests,
 * preset keys are written before launch(), because the manager reads the play position while
 * starting, and a run of frames follows so that the level scene can load. The level-string and
 * splash tests skip the launch and wake a hand-built manager in the active scene instead. A
 * manager can be replaced when the home scene loads again, so code that crosses such a load has to
 * fetch MainManager::instance anew.
 */
#include <gtest/gtest.h>

#include "game/GameFixture.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "platform/ui/Graphic.h"
#include "ui/UIManager.h"

namespace {

// Asks the engine rather than MainManager::instance, so a second manager left alive beside the
// current one is counted too.
int managers(rut::Engine& e) { return static_cast<int>(e.findObjectsOfType<MainManager>().size()); }

TEST_F(GameFixture, FreshStoreLaunchesStraightIntoTheFirstLevel) {
    launch();
    frames(10);
    EXPECT_EQ(engine->activeScene().name(), "Level1");
    EXPECT_EQ(textOf("LevelText"), "Level 1");
    ASSERT_TRUE(MainManager::instance);
    EXPECT_TRUE(MainManager::instance->gameStarted);
    EXPECT_TRUE(MainManager::instance->currentLevel);
    // The double space and the empty brackets belong to the searched text. A count of 1 also rules
    // out a second load that logs the same line.
    EXPECT_EQ(countLog("Loading scene  [][] Progress: 0", rut::LogLevel::Diagnostic), 1);
    EXPECT_EQ(managers(*engine), 1);
}

TEST_F(GameFixture, PlayPositionBeyondTheListIsBroughtBackToTheFirstEntry) {
    store->setInt("scene", 24);  // the list holds positions 0 to 23
    launch();
    // Checked before a single frame has run, so the corrected position must already be written
    // back when launch() returns.
    EXPECT_EQ(store->getInt("scene", -1), 0);
    frames(10);
    EXPECT_EQ(engine->activeScene().name(), "Level1");
}

TEST_F(GameFixture, StoredPlayPositionPicksTheLevelScene) {
    // The two keys are independent: scene is a zero-based position, so 2 gives Level3, while
    // gamelevel is the number shown to the player, here 7.
    store->setInt("scene", 2);
    store->setInt("gamelevel", 7);
    launch();
    frames(10);
    EXPECT_EQ(engine->activeScene().name(), "Level3");
    EXPECT_EQ(textOf("LevelText"), "Level 7");
}

TEST_F(GameFixture, AfterTheHomeButtonWasUsedTheHomeScreenWaitsForPlay) {
    // Without this flag a launch goes straight on into the level, as the fresh-store test shows.
    store->setInt("isMenuBtClicked", 1);
    launch();
    frames(10);
    EXPECT_EQ(engine->activeScene().name(), "Home");
    EXPECT_EQ(textOf("HomeLevelText"), "Level 1");
    EXPECT_EQ(textOf("NicknameText"), "Player");
    ASSERT_TRUE(click("PlayButton"));
    frames(10);
    EXPECT_EQ(engine->activeScene().name(), "Level1");
}

TEST_F(GameFixture, HomeButtonLeavesExactlyOneManagerTheNewOne) {
    launch();
    frames(10);
    // Kept only to compare addresses. The home scene brings its own manager, so this pointer must
    // not be dereferenced after that load.
    MainManager* first = MainManager::instance.get();
    ASSERT_TRUE(click("TapToStartButton"));
    frames(2);
    ASSERT_TRUE(click("HomeButton"));
    frames(20);
    EXPECT_EQ(engine->activeScene().name(), "Home");
    EXPECT_EQ(store->getInt("isMenuBtClicked", 0), 1);
    EXPECT_EQ(managers(*engine), 1);
    EXPECT_NE(MainManager::instance.get(), first);
    EXPECT_TRUE(engine->findObjectOfType<UIManager>()->panels.main->activeSelf());
}

TEST_F(GameFixture, ResetAndMenuFlagAskForOnlyOneLevelLoad) {
    launch();
    // Set before the first frame, so the reset and the fresh store's own move into the level are
    // both pending. The 90 frames give a late second load time to show up in the count.
    MainManager::instance->isReset = true;
    int loads = 0;
    engine->sceneLoaded.add([&](rut::Scene&) { ++loads; });
    frames(90);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(engine->activeScene().name(), "Level1");
}

TEST_F(GameFixture, DebugKeysStepThePlayPositionWithinTheList) {
    launch();
    frames(10);
    pressKey(rut::Key::Alpha4);  // already at 0: stays there
    frames(5);
    EXPECT_EQ(store->getInt("scene", -1), 0);
    EXPECT_EQ(engine->activeScene().name(), "Level1");  // home loads, then straight back in
    pressKey(rut::Key::Alpha5);
    frames(10);
    EXPECT_EQ(store->getInt("scene", -1), 1);
    EXPECT_EQ(store->getInt("gamelevel", -1), 2);
    EXPECT_EQ(engine->activeScene().name(), "Level2");
    // Writes the last position directly instead of pressing the key 22 more times.
    store->setInt("scene", 23);
    pressKey(rut::Key::Alpha5);  // 24 is past the end: the new manager stores 0
    frames(10);
    EXPECT_EQ(store->getInt("scene", -1), 0);
    EXPECT_EQ(engine->activeScene().name(), "Level1");
    EXPECT_EQ(managers(*engine), 1);
}

TEST_F(GameFixture, DebugKeyTwoAddsCoinsEveryHeldFrame) {
    launch();
    frames(10);
    rut::Input::queueKeyDown(rut::Key::Alpha2);
    // The key is down for three frames, and 160 coins for each make the 480 below. The frame that
    // takes the release must add nothing.
    frames(3);
    rut::Input::queueKeyUp(rut::Key::Alpha2);
    frames(1);
    EXPECT_EQ(store->getInt("money", 0), 480);
}

TEST_F(GameFixture, RunEndsOnceAndRaisesItsEvent) {
    launch();
    frames(10);
    MainManager& mm = *MainManager::instance;
    int fails = 0, wins = 0;
    mm.OnLevelFail.add([&](Level*) { ++fails; });
    // OnLevelComplete is static and not tied to this manager, so the handle from subscribe is held
    // in a local until the test ends. OnLevelFail belongs to the one manager.
    const auto subscription = MainManager::OnLevelComplete.subscribe([&](Level*) { ++wins; });
    ASSERT_TRUE(click("TapToStartButton"));
    frames(2);
    ASSERT_TRUE(click("ResetButton"));
    frames(1);
    // The reset button has already ended the run as a fail, so both calls come too late and must
    // raise nothing. The 150 frames after them leave room for a delayed ending before the counts
    // are read.
    mm.GameCompleted();
    mm.GameFail(false);
    frames(150);
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(wins, 0);
    EXPECT_FALSE(mm.gameStarted);
    EXPECT_EQ(textOf("FailTitle"), "OUT OF GAS");
    EXPECT_FLOAT_EQ(store->getFloat("failMultiplier", 0), 0.6f);
}

TEST_F(GameFixture, SceneLoadNobodyAskedForOnlyResetsTheRunClock) {
    launch();
    frames(10);
    MainManager& mm = *MainManager::instance;
    mm.GameTime = 12;
    auto before = engine->findObjectsOfType<UIManager>().size();
    // Loads through the engine, not through the manager, so the manager has no request of its own
    // pending. The old level's screen goes with its scene and none replaces it, hence one fewer
    // than before.
    engine->loadScene("Level2");
    frames(2);
    EXPECT_EQ(mm.GameTime, 0);
    EXPECT_EQ(engine->activeScene().name(), "Level2");
    EXPECT_EQ(engine->findObjectsOfType<UIManager>().size(), before - 1);  // no new gameplay screen
}

// A manager built in code, so its level string and catalogue can vary.
MainManager& makeManager(rut::Engine& e, const std::string& levels, size_t catalogueSize) {
    // Created dormant so that the level string and catalogue are in place before awaken() lets the
    // manager read them. On an object already awake they would be set too late.
    auto& o = rut::SceneObject::createDormant(e.activeScene(), "GM");
    auto& mm = o.addComponent<MainManager>();
    mm.remoteLevelString = levels;
    mm.container = std::make_shared<LevelContainer>();
    // Every entry is the same; only their number matters, as it sets the highest position the
    // level string may name.
    for (size_t i = 0; i < catalogueSize; ++i) mm.container->levels.push_back({"l", {"scenes/L.json"}});
    e.awaken({&o});
    return mm;
}

struct LevelStringCase {
    const char* text;
    std::vector<int32_t> parsed;
    std::vector<std::string> reported;  // pieces named in error lines
};

// GoogleTest finds this by argument-dependent lookup and prints the level string for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const LevelStringCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LevelString : public GameFixture, public ::testing::WithParamInterface<LevelStringCase> {};

TEST_P(LevelString, ParsesGoodPiecesAndNamesBadOnes) {
    const auto& c = GetParam();
    MainManager& mm = makeManager(*engine, c.text, 3);
    EXPECT_EQ(mm.levelList, c.parsed);
    // The quotes are part of the search, so a piece matches only where it is named whole and not
    // as a letter inside some other word.
    for (auto& piece : c.reported) EXPECT_EQ(countLog("'" + piece + "'", rut::LogLevel::Error), 1) << piece;
    if (c.reported.empty()) {
        EXPECT_EQ(countLog("MainManager", rut::LogLevel::Error), 0);
    }
}

// With three catalogue entries, positions 0 to 2 are accepted: "5,1" drops 5 and keeps 1. A piece
// must be a whole number, so 1.5 is rejected rather than cut to 1, while blanks around a piece and
// a leading sign are fine as long as the value is in range. When no piece survives, as in "a,-1",
// the list becomes {0}.
INSTANTIATE_TEST_SUITE_P(
    game, LevelString,
    ::testing::Values(LevelStringCase{"0,1,2", {0, 1, 2}, {}}, LevelStringCase{"0, 1 ,2", {0, 1, 2}, {}},
                      LevelStringCase{"+1,-0", {1, 0}, {}}, LevelStringCase{"0,x,2", {0, 2}, {"x"}},
                      LevelStringCase{"0,,1", {0, 1}, {""}}, LevelStringCase{"5,1", {1}, {"5"}},
                      LevelStringCase{"1.5,2", {2}, {"1.5"}}, LevelStringCase{"a,-1", {0}, {"a", "-1"}},
                      LevelStringCase{"", {0}, {""}}));

TEST_F(GameFixture, WaterSplashesComeFromThePoolInTurn) {
    auto& o = rut::SceneObject::create("Pool");
    MainManager& mm = makeManager(*engine, "0", 1);
    std::vector<rut::ParticleSystem*> pool;
    for (int i = 0; i < 3; ++i) {
        auto& p = rut::SceneObject::create("Splash" + std::to_string(i), &o.transform())
                      .addComponent<rut::ParticleSystem>();
        pool.push_back(&p);
        // The manager is already awake here, so GetWaterParticle has to read the list when called
        // and not keep a copy from its start.
        mm.waterParticleList.emplace_back(&p);
    }
    std::vector<rut::ParticleSystem*> got;
    for (int i = 0; i < 5; ++i) got.push_back(mm.GetWaterParticle());
    EXPECT_EQ(got, (std::vector<rut::ParticleSystem*>{pool[0], pool[1], pool[2], pool[0], pool[1]}));
}

}  // namespace

namespace {

TEST_F(GameFixture, ProgressSliderFollowsTheMarkerOnlyOnceTheRaceStarted) {
    launch();
    frames(10);
    // Looks the screen up anew on each call and gives -1 when it or its slider is missing, so an
    // absent slider can't pass for one standing at 0.
    auto slider = [&] {
        auto* ui = UIManager::Instance.get();
        return ui && ui->gameProgressSlider ? ui->gameProgressSlider->value : -1.0f;
    };
    // Exactly 0 until the start tap. Afterwards 11 / 150 * 10 is about 0.73, and the 0.02 margin
    // allows for 0.3 units of track.
    EXPECT_EQ(slider(), 0.0f);
    ASSERT_TRUE(click("TapToStartButton"));
    frames(3);
    // The marker runs 11 units ahead of the car standing at the start of a 150-unit straight.
    EXPECT_NEAR(slider(), 11.0f / 150.0f * 10.0f, 0.02f);
    EXPECT_FALSE(engine->findObject("RivalPanel"));  // hidden every frame in normal play
}

}  // namespace
