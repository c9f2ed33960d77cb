/*
 * Checks when a level manager makes, announces and starts its level, with the network forced on or
 * off. The fixture writes a one-level template to a scratch assets folder, binds an in-memory
 * store and counts the manager's events. Each test must set the reachability override before
 * calling host(), since waking the manager is what makes the level; the start follows at the next
 * frame.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "game/GameTypes.h"
#include "game/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/net/Reachability.h"
#include "platform/store/Store.h"

namespace {

namespace fs = std::filesystem;

class LevelManagerHost : public ::testing::Test {
protected:
    void SetUp() override {
        rut::Log::setEcho(false);
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = fs::path(::testing::TempDir()) / ("levelmanager-" + std::to_string(::getpid()));
        fs::create_directories(dir / "templates");
        std::ofstream(dir / "templates/Course.json")
            << R"({"name": "Course", "active": false, "components": [{"type": "Level", "fuelTimeMax": 12}]})";
        rut::Assets::setRoot(dir);
        registerGameTypes();
        store = rut::Store::openInMemory();
        rut::Prefs::bind(store.get());
        engine = std::make_unique<rut::Engine>();
        starts = inits = 0;
        initTok = LevelManager::OnLevelInit.add([this](Level* l) {
            ++inits;
            initLevel = l;
        });
        startTok = LevelManager::OnLevelStart.add([this](Level*) { ++starts; });
    }
    void TearDown() override {
        // The events are static and the listeners capture this fixture, so a listener left behind
        // would write to a destroyed object in a later test.
        LevelManager::OnLevelInit.remove(initTok);
        LevelManager::OnLevelStart.remove(startTok);
        engine.reset();
        rut::Prefs::bind(nullptr);
        // The override is set through a static call, outside the fixture's own state, so it is
        // undone here for the next test.
        rut::Reachability::clearOverride();
        fs::remove_all(dir);
        rut::Log::setEcho(true);
    }
    // A manager with one level and a hidden no-internet notice, built as a scene file would be.
    LevelManager& host() {
        // Created dormant so that the level list and the notice are in place before awaken() lets
        // the manager run.
        auto& o = rut::SceneObject::createDormant(engine->activeScene(), "Levels");
        auto& notice = rut::SceneObject::createDormant(engine->activeScene(), "NoInternet", &o.transform());
        notice.setActive(false);
        auto& m = o.addComponent<LevelManager>();
        m.levelList.push_back(rut::loadTemplate("templates/Course.json"));
        m.noInternet = rut::Ref<rut::SceneObject>(&notice);
        engine->awaken({&o});
        return m;
    }
    fs::path dir;
    std::unique_ptr<rut::Store> store;
    std::unique_ptr<rut::Engine> engine;
    int starts = 0, inits = 0;
    Level* initLevel = nullptr;
    uint64_t initTok = 0, startTok = 0;
};

TEST_F(LevelManagerHost, WithANetworkItMakesTheFirstLevelAndStartsItAtItsFirstFrame) {
    rut::Reachability::setOverride(true);
    LevelManager& m = host();
    ASSERT_TRUE(m.currentLevel);
    EXPECT_EQ(m.currentLevel->transform().parent(), &m.transform());
    // The template is saved with "active": false, so this shows that the made level was switched
    // on.
    EXPECT_TRUE(m.currentLevel->object().activeInHierarchy());
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(initLevel, m.currentLevel.get());
    EXPECT_EQ(starts, 0);
    engine->frame(1.0 / 60);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(m.levelStarted);
    // -1 cannot be mistaken for the reported 7, so a listener that is not called fails the check.
    int gained = -1;
    const auto subscription = LevelManager::OnLevelComplete.subscribe([&](int32_t g) { gained = g; });
    m.OnLevelCompleted(7);
    EXPECT_EQ(gained, 7);
    EXPECT_FALSE(m.levelStarted);
    EXPECT_EQ(m.getCurrentLevelData(), m.currentLevel.get());
}

TEST_F(LevelManagerHost, WithoutANetworkItShowsTheNoticeAndMakesNoLevel) {
    rut::Reachability::setOverride(false);
    LevelManager& m = host();
    // The frame gives a late start the chance to happen before the counts are checked.
    engine->frame(1.0 / 60);
    EXPECT_TRUE(m.noInternet->activeSelf());
    EXPECT_FALSE(m.currentLevel);
    EXPECT_EQ(inits, 0);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(engine->findObjectsOfType<Level>(true).size(), 0u);
}

}  // namespace
