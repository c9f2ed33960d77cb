/*
 * Checks how the engine swaps scenes: when a requested load takes effect, what is destroyed or
 * kept, and how failures are reported. The fixture writes small scene files, opens scene A and
 * runs one frame, so each test begins with A started and both records empty. Tests then request a
 * load, from outside or through the Loader component's frame hook, and run frames to let it
 * happen. Results are read from the hook journal, whose order of entries matters, from the list
 * filled by the sceneLoaded event, and from the caught log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DataFixture.h"

namespace rut::test {
namespace {

// Loads a scene from inside a frame hook, and notes its own hooks.
class Loader : public Component {
    RUT_COMPONENT(Loader)
public:
    // Action to run inside the next frame hook, set by the test and not by scene data.
    std::function<void()> atFrame;
    void onFrame() override {
        note("frame");
        // exchange empties atFrame before the call, so the action runs once, and an action that
        // sets a new atFrame does not have it wiped afterwards.
        if (atFrame) std::exchange(atFrame, nullptr)();
    }
    void onLateFrame() override { note("late"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* hook) {
        // Entries read like "OldRoot:frame". With no journal set, the hook leaves no trace.
        if (hookJournal()) hookJournal()->push_back(object().name + ":" + hook);
    }
};
void Loader::reflect(TypeBuilder<Loader>&) {}

// Spawns an object from its destroy hook, as a death effect would.
class Spawner : public Component {
    RUT_COMPONENT(Spawner)
public:
    // Runs while the owner's scene is being torn down, so the new object appears in the middle of
    // unloading. Its Target lets the journal show whether it is destroyed too.
    void onDestroy() override { SceneObject::create("Spark").addComponent<Target>(); }
};
void Spawner::reflect(TypeBuilder<Spawner>&) {}

class dataSceneLoad : public DataTest {
protected:
    dataSceneLoad() {
        // Both types are registered before the load below, because A.json names Loader as a
        // component type.
        TypeRegistry::instance().add<Loader>();
        TypeRegistry::instance().add<Spawner>();
        write("scenes/A.json", R"({"objects": [
            {"name": "OldRoot", "components": [{"type": "Loader"}, {"type": "Target"}],
             "children": [{"name": "OldKid", "components": [{"type": "Target"}]}]}]})");
        write("scenes/B.json", R"({"objects": [{"name": "NewRoot", "components": [{"type": "Target"}]}]})");
        write("scenes/Broken.json", "{\n  \"objects\": [\n    {\"name\" \"x\"}\n  ]\n}");
        // Position in this list is the build index: A is 0, B 1, Missing 2 and Broken 3. The tests
        // use these numbers directly.
        engine.setBuildList({{"A", "scenes/A.json"},
                             {"B", "scenes/B.json"},
                             {"Missing", "scenes/Missing.json"},
                             {"Broken", "scenes/Broken.json"}});
        engine.sceneLoaded.add([this](Scene& s) { loaded.push_back(&s); });
        // The load of A is itself setup, so the event list is cleared after it. The frame then
        // gets the start hooks out of the way before the journal is cleared, leaving just what the
        // test causes.
        EXPECT_TRUE(engine.loadSceneNow(0));
        loaded.clear();
        engine.frame(kFrame);
        journal.clear();
    }

    // Needs scene A to be open, since the result of find is dereferenced unchecked. The reference
    // must not be kept past a load that destroys OldRoot.
    Loader& loader() { return *find("OldRoot")->getComponent<Loader>(); }

    std::vector<Scene*> loaded;
};

TEST_F(dataSceneLoad, LoadByNameOrIndexActivatesAtTheEndOfTheFrame) {
    const std::vector<std::function<bool(Engine&)>> loads = {
        [](Engine& e) { return e.loadScene("B"); },
        [](Engine& e) { return e.loadScene(1); },
    };
    for (size_t i = 0; i < loads.size(); ++i) {
        SCOPED_TRACE(i);
        // The first pass ends in scene B, so A is opened again and given a frame to start, as the
        // fixture did.
        if (i > 0) {
            ASSERT_TRUE(engine.loadSceneNow(0));
            engine.frame(kFrame);
            loaded.clear();
            journal.clear();
        }
        // A Ref turns false once its object is destroyed, so it can be tested after the load where
        // a plain pointer would dangle.
        Ref<SceneObject> oldRoot(find("OldRoot"));
        bool ok = false;
        auto load = loads[i];
        loader().atFrame = [&] { ok = load(engine); };
        engine.frame(kFrame);
        // ok tells that the request was accepted during the frame, before the swap. In the
        // journal, OldRoot:destroy comes twice because its Loader and its Target each note it,
        // while disable comes once because Loader has no such hook.
        EXPECT_TRUE(ok);
        // The old scene finished its frame, then went; the new one is enabled but not started.
        EXPECT_EQ(journal, (Journal{"OldRoot:frame", "OldRoot:late", "OldRoot:disable", "OldKid:disable",
                                    "OldRoot:destroy", "OldRoot:destroy", "OldKid:destroy", "NewRoot:create",
                                    "NewRoot:enable"}));
        EXPECT_FALSE(oldRoot);
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0], &engine.activeScene());
        EXPECT_EQ(engine.activeScene().name(), "B");
        EXPECT_EQ(engine.activeScene().buildIndex(), 1);
        EXPECT_EQ(engine.activeScene().path(), "scenes/B.json");
        ASSERT_NE(find("NewRoot"), nullptr);
        journal.clear();
        // The new objects start in the frame after activation, and the load event is not raised a
        // second time.
        engine.frame(kFrame);
        EXPECT_EQ(journal, (Journal{"NewRoot:start"}));
        EXPECT_EQ(loaded.size(), 1u);
    }
}

TEST_F(dataSceneLoad, LoadRequestedBetweenFramesActivatesAtTheNextFrameEnd) {
    // The request only queues the swap: A stays active and intact until a frame has run.
    ASSERT_TRUE(engine.loadScene("B"));
    EXPECT_EQ(engine.activeScene().name(), "A");
    EXPECT_NE(find("OldRoot"), nullptr);
    engine.frame(kFrame);
    EXPECT_EQ(engine.activeScene().name(), "B");
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(dataSceneLoad, AsyncLoadHeldBackWaitsAtNinetyPercent) {
    auto op = engine.loadSceneAsync("B");
    ASSERT_TRUE(op);
    // Must be switched off before the next frame runs, or that frame's end would activate the
    // scene.
    op->allowSceneActivation = false;
    EXPECT_LT(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(op->sceneName(), "B");

    engine.frame(kFrame);  // the frame after the request
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    for (int i = 0; i < 5; ++i) engine.frame(kFrame);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_EQ(engine.activeScene().name(), "A");
    EXPECT_NE(find("OldRoot"), nullptr);
    EXPECT_TRUE(loaded.empty());

    // Allowed during a frame: it activates at that frame's end.
    journal.clear();
    // Set from a frame hook, which comes before the end of the same frame, so one more frame call
    // is enough to finish the load.
    loader().atFrame = [&] { op->allowSceneActivation = true; };
    engine.frame(kFrame);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(engine.activeScene().name(), "B");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], &engine.activeScene());
    EXPECT_EQ(journal[0], "OldRoot:frame");
    EXPECT_EQ(journal[1], "OldRoot:late");
}

TEST_F(dataSceneLoad, AsyncLoadActivatesAtTheEndOfTheFrameAfterTheRequest) {
    std::shared_ptr<SceneLoadOperation> op;
    // The request is made inside a frame, and that frame's own end does not activate it. The swap
    // comes at the end of the following one.
    loader().atFrame = [&] { op = engine.loadSceneAsync(1); };
    engine.frame(kFrame);
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(engine.activeScene().name(), "A");
    engine.frame(kFrame);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(engine.activeScene().name(), "B");
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(dataSceneLoad, SingleModeDestroysTheOldSceneButNotSurvivors) {
    SceneObject* kid = find("OldKid");
    ASSERT_NE(kid, nullptr);
    // OldKid is a child of OldRoot, which is not marked. Marking the child has to part it from the
    // parent's fate and leave it in the survivor scene.
    kid->markSurviveLoads();
    Ref<SceneObject> survivor(kid);
    Ref<SceneObject> oldRoot(find("OldRoot"));
    SceneObject& keeper = SceneObject::create("Keeper");
    keeper.addComponent<Loader>();
    keeper.markSurviveLoads();
    // An unmarked object created at run time goes with the old scene just like one read from its
    // file.
    SceneObject::create("Plain");

    ASSERT_TRUE(engine.loadScene("B"));
    engine.frame(kFrame);
    EXPECT_FALSE(oldRoot);
    EXPECT_EQ(find("Plain"), nullptr);
    ASSERT_TRUE(survivor);
    EXPECT_EQ(survivor->scene(), &engine.survivorScene());
    EXPECT_NE(find("Keeper"), nullptr);
    EXPECT_NE(find("NewRoot"), nullptr);
    auto scenes = engine.loadedScenes();
    EXPECT_EQ(scenes.size(), 2u);
    // The survivors go on getting frames.
    journal.clear();
    engine.frame(kFrame);
    // OldKid is alive as well but adds no entry: its start hook ran during setup, and its Target
    // notes no frame hooks.
    EXPECT_EQ(journal, (Journal{"NewRoot:start", "Keeper:frame", "Keeper:late"}));
}

TEST_F(dataSceneLoad, ObjectsSpawnedWhileUnloadingGoWithTheScene) {
    find("OldRoot")->addComponent<Spawner>();
    ASSERT_TRUE(engine.loadScene("B"));
    engine.frame(kFrame);
    EXPECT_EQ(engine.activeScene().name(), "B");
    // The spark was made in the dying scene; it must not linger, half registered.
    EXPECT_EQ(engine.findObject("Spark"), nullptr);
    // The spark must have had its destroy hook run, not merely be impossible to find.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "Spark:destroy"), journal.end());
    for (int i = 0; i < 3; ++i) engine.frame(kFrame);
}

// Each row starts one bad load and names the text that must be logged. The plain calls return
// false at once, and an async call with an unknown name or index returns an operation that has
// already failed. An async load of a missing or malformed file is only started here and reports
// during the frames that follow.
TEST_F(dataSceneLoad, BadLoadsAreLoggedAndKeepTheOpenScene) {
    struct Case {
        const char* what;
        std::function<void(Engine&)> load;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown name", [](Engine& e) { EXPECT_FALSE(e.loadScene("Nowhere")); },
         "'Nowhere' is not in the build list"},
        {"index out of range", [](Engine& e) { EXPECT_FALSE(e.loadScene(7)); }, "outside the build list"},
        {"negative index", [](Engine& e) { EXPECT_FALSE(e.loadScene(-1)); }, "outside the build list"},
        {"missing file", [](Engine& e) { EXPECT_FALSE(e.loadScene("Missing")); }, "scenes/Missing.json"},
        {"malformed JSON", [](Engine& e) { EXPECT_FALSE(e.loadScene("Broken")); }, "line 3, column"},
        {"async unknown name", [](Engine& e) { EXPECT_TRUE(e.loadSceneAsync("Nowhere")->failed()); },
         "'Nowhere' is not in the build list"},
        {"async index out of range", [](Engine& e) { EXPECT_TRUE(e.loadSceneAsync(9)->failed()); },
         "outside the build list"},
        {"async missing file", [](Engine& e) { e.loadSceneAsync("Missing"); }, "scenes/Missing.json"},
        {"async malformed JSON", [](Engine& e) { e.loadSceneAsync(3); }, "line 3, column"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new catcher for each row, so the count of one is not disturbed by errors from earlier
        // rows.
        LogCatcher caught;
        k.load(engine);
        // Three frames let the async rows finish and show that the error is not logged again each
        // frame.
        for (int i = 0; i < 3; ++i) engine.frame(kFrame);
        EXPECT_EQ(caught.errorsWith({k.logged}), 1u) << caught.dump();
        EXPECT_EQ(engine.activeScene().name(), "A");
        EXPECT_NE(find("OldRoot"), nullptr);
        EXPECT_TRUE(loaded.empty());
    }
    // A failed async load does not hold back the next one.
    auto op = engine.loadSceneAsync("Missing");
    engine.frame(kFrame);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    ASSERT_TRUE(engine.loadScene("B"));
    engine.frame(kFrame);
    EXPECT_EQ(engine.activeScene().name(), "B");
}

TEST_F(dataSceneLoad, WithoutASceneSourceLoadingFailsCleanly) {
    // A separate engine that gets a build list but no scene source, so the entry exists and there
    // is nothing to read it with.
    Engine bare;
    bare.setBuildList({{"A", "scenes/A.json"}});
    LogCatcher caught;
    EXPECT_FALSE(bare.loadScene("A"));
    EXPECT_FALSE(bare.loadSceneNow(0));
    // One error for each of the two calls.
    EXPECT_EQ(caught.errorsWith({"No scene source"}), 2u) << caught.dump();
    bare.frame(kFrame);
}

TEST_F(dataSceneLoad, AThrowingSceneLoadedHandlerDoesNotStopTheFrame) {
    // Thrown during the frame that activates B. The exception must end up in the log and not leave
    // engine.frame, where it would end the test.
    engine.sceneLoaded.add([](Scene&) { throw std::runtime_error("handler trouble"); });
    ASSERT_TRUE(engine.loadScene("B"));
    engine.frame(kFrame);
    EXPECT_EQ(engine.activeScene().name(), "B");
    EXPECT_EQ(log.errorsWith({"handler trouble"}), 1u) << log.dump();
    engine.frame(kFrame);
}

TEST_F(dataSceneLoad, LoadErrorsOfTheNewSceneAreReportedAndTheRestLoads) {
    // Replaces the fixture's B.json before the load is requested, so the new text is what gets
    // read.
    write("scenes/B.json", R"({"objects": [{"name": "NewRoot", "components": [{"type": "Nope"}]},
                                          {"name": "Other"}]})");
    ASSERT_TRUE(engine.loadScene("B"));
    // Cleared after the request, so the one error counted below arises in the frame that activates
    // B, not in loadScene.
    clearRecentLoadErrors();
    engine.frame(kFrame);
    auto errs = recentLoadErrors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].file, "scenes/B.json");
    EXPECT_EQ(errs[0].jsonPath, "$.objects[0].components[0].type");
    EXPECT_NE(find("NewRoot"), nullptr);
    EXPECT_NE(find("Other"), nullptr);
}

}  // namespace
}  // namespace rut::test
