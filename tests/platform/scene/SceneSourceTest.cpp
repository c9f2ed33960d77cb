/*
 * Checks how the engine loads scenes through a replaceable source: reading off the main thread,
 * building dormant objects, swapping the active scene and surviving a source that throws. The fake
 * source splits a load into parse, which returns a parsed value, and build, which turns that value
 * into objects; tests hook into both steps. Loads from loadScene and loadSceneAsync take effect
 * while a frame runs, so the tests call frames() before looking at the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "SceneFixture.h"
#include "platform/scene/Engine.h"

namespace rut::test {
namespace {

// A scene source whose reading and building each test writes.
class FakeSource : public SceneSource {
public:
    struct Parsed : ParsedScene {
        std::string path;
    };
    // Runs on whichever thread parses. For an async load that is not the test's thread, so a hook
    // must not touch the journal without locking.
    std::function<void(const std::string&)> onParse;  // may throw
    std::function<void(const Parsed&, Scene&)> onBuild;
    // A plain field written by the parsing thread, so read it only once the load is done.
    std::thread::id parseThread;

    std::shared_ptr<ParsedScene> parse(const std::string& path, std::string& error) override {
        parseThread = std::this_thread::get_id();
        if (path == "missing") {
            error = "no such scene file";
            return nullptr;
        }
        if (onParse) onParse(path);
        auto p = std::make_shared<Parsed>();
        p->path = path;
        return p;
    }
    void build(const ParsedScene& parsed, Scene& scene) override {
        // The cast holds because parse() returns no other type than Parsed.
        const auto& p = static_cast<const Parsed&>(parsed);
        // Created before onBuild runs, so a hook that throws still leaves this object, for
        // instance "From two", in the scene.
        SceneObject::createDormant(scene, "From " + p.path);
        if (onBuild) onBuild(p, scene);
    }
};

class sceneLoading : public EngineTest {
protected:
    sceneLoading() : source(std::make_shared<FakeSource>()) {
        engine.setSceneSource(source);
        engine.setBuildList({{"One", "one"}, {"Two", "two"}, {"Gone", "missing"}});
    }
    // Shared with the engine, so a test can set hooks after the source has been handed over.
    std::shared_ptr<FakeSource> source;
};

TEST_F(sceneLoading, AsyncScenesAreReadOffTheMainThreadAndBuiltDormant) {
    source->onBuild = [&](const FakeSource::Parsed&, Scene& s) {
        // Built objects stay quiet until the whole scene exists.
        SceneObject& o = SceneObject::createDormant(s, "Quiet");
        o.addComponent<Probe>(journal, "q");
        EXPECT_TRUE(journal.empty());
    };
    auto op = engine.loadSceneAsync(0);
    frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(source->parseThread, std::this_thread::get_id());
    // There is no "start" or "frame" entry, because the scene goes live only after this frame's
    // onFrame calls.
    EXPECT_EQ(take(), (Journal{"q:create", "q:enable"}));
    EXPECT_EQ(engine.activeScene().name(), "One");
    EXPECT_NE(engine.findObject("From one"), nullptr);
    EXPECT_EQ(engine.buildIndexOf("Two"), 1);
    EXPECT_EQ(engine.buildIndexOf("Three"), -1);
}

TEST_F(sceneLoading, ASourceThatThrowsWhileReadingFailsTheLoadOnly) {
    source->onParse = [](const std::string& path) {
        if (path == "two") throw std::runtime_error("disk on fire");
    };
    ASSERT_TRUE(engine.loadSceneNow(0));
    EXPECT_FALSE(engine.loadScene("Two"));
    auto op = engine.loadSceneAsync("Two");
    frames(2);
    EXPECT_TRUE(op->failed());
    EXPECT_TRUE(op->isDone());
    // One error for each attempt: the direct load, which returns false, and the async one, which
    // reports failure through its operation.
    EXPECT_EQ(log.errorsWith({"Two", "disk on fire"}), 2u) << log.dump();
    EXPECT_EQ(engine.activeScene().name(), "One");
}

TEST_F(sceneLoading, ASourceThatThrowsWhileBuildingKeepsWhatItBuilt) {
    source->onBuild = [](const FakeSource::Parsed&, Scene&) { throw std::runtime_error("half built"); };
    // Succeeds because reading worked. The exception comes later, during building, and does not
    // undo the change of scene.
    ASSERT_TRUE(engine.loadScene("Two"));
    frames(1);
    EXPECT_EQ(engine.activeScene().name(), "Two");
    SceneObject* o = engine.findObject("From two");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->activeInHierarchy());
    EXPECT_EQ(log.errorsWith({"Two", "half built"}), 1u) << log.dump();
    frames(1);
}

TEST_F(sceneLoading, TheSceneSourceHearsOfUnloadsAndSceneLoadedOfLoads) {
    struct Watcher : EngineSystem {
        Journal* j = nullptr;
        void sceneUnloading(Scene& s) override { j->push_back("unloading " + s.name()); }
    };
    engine.addSystem<Watcher>().j = &journal;
    engine.sceneLoaded.add([this](Scene& s) { journal.push_back("loaded " + s.name()); });
    // Replaces the starting scene "Untitled" at once, while the next load waits for the frame
    // below. That gives two pairs of unloading and loaded entries.
    ASSERT_TRUE(engine.loadSceneNow(0));
    ASSERT_TRUE(engine.loadScene(1));
    frames(1);
    EXPECT_EQ(take(), (Journal{"unloading Untitled", "loaded One", "unloading One", "loaded Two"}));
    EXPECT_EQ(engine.loadedScenes().size(), 2u);  // the active scene and the survivors
}

TEST_F(sceneLoading, AHeldAsyncLoadHoldsTheLoadsAfterIt) {
    auto first = engine.loadSceneAsync(0);
    // Has to be cleared before the first frame, which would otherwise complete the load.
    first->allowSceneActivation = false;
    ASSERT_TRUE(engine.loadScene(1));
    frames(3);
    EXPECT_EQ(engine.activeScene().name(), "Untitled");
    first->allowSceneActivation = true;
    frames(1);
    EXPECT_TRUE(first->isDone());
    EXPECT_EQ(engine.activeScene().name(), "Two");  // both went, in order, at that frame's end
}

}  // namespace
}  // namespace rut::test
