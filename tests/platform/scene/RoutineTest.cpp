/*
 * Checks when a component's routines, written as coroutines, run, stop and fail. A Runner writes
 * entries such as "after@3" into a journal from its hooks and from its routine bodies. Most tests
 * start one or more routines, run some frames and compare the journal with the expected entries,
 * and many also check the engine's routine count to see whether a finished, stopped or failed
 * routine is gone. Starting a routine runs it up to its first wait, so entries marked "@0" are
 * written before any frame has run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "SceneFixture.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Routine.h"

namespace rut::test {
namespace {

using sceneRoutine = EngineTest;

// Writes "what@frame" for its hooks and its routines. Routines are members taking arguments by
// value, as game code writes them.
class Runner : public Component {
public:
    explicit Runner(Journal& j) : journal(&j) {}
    // Not owned. The hooks and routines write through this pointer, so the journal has to outlive
    // the component.
    Journal* journal;
    bool recordHooks = true;
    // The default of -1 matches no frame, since counting starts at 0, so tests that call
    // startRoutine themselves leave it alone.
    int startAt = -1;  // frame whose onFrame starts `make`
    std::function<Routine(Runner&)> make;
    RoutineId started;

    void mark(const std::string& what) {
        journal->push_back(what + "@" + std::to_string(Time::frameCount()));
    }

    void onFrame() override {
        if (recordHooks) mark("frame");
        // The body runs inside this call up to its first wait, which puts "before" directly after
        // this frame's "frame" entry. The test of `make` matters because calling an empty
        // std::function throws.
        if (Time::frameCount() == startAt && make) started = startRoutine(make(*this));
    }
    void onLateFrame() override {
        if (recordHooks) mark("late");
    }
    void onPhysicsStep() override {
        if (recordHooks) mark("physics");
    }

    Routine waitOnce(WaitAwaiter w) {
        mark("before");
        co_await w;
        mark("after");
    }
    // The coroutine keeps its own copies of `tag` and `w` while it is suspended. With reference
    // parameters, a temporary passed by the caller would be gone by the time the loop resumes.
    Routine repeat(std::string tag, WaitAwaiter w, int times) {
        for (int i = 0; i < times; ++i) {
            mark(tag);
            // Each round awaits a fresh awaiter built from the wait description in `w`, so no
            // awaiter is used twice.
            co_await WaitAwaiter{w.wait};
        }
        mark(tag + ".done");
    }
    Routine child(std::string tag) {
        mark(tag + ".start");
        co_await nextFrame();
        mark(tag + ".middle");
        co_await nextFrame();
        mark(tag + ".end");
    }
    Routine instantChild(std::string tag) {
        mark(tag);
        // The co_return is what makes this function a coroutine. The body never suspends, so a
        // parent awaiting it continues in the same resume.
        co_return;
    }
    Routine parent() {
        mark("parent.start");
        co_await child("child");
        mark("parent.afterChild");
        co_await instantChild("instant");
        mark("parent.afterInstant");
        co_await nextFrame();
        mark("parent.end");
    }
    Routine grandparent() {
        mark("gp.start");
        co_await parent();
        mark("gp.end");
    }
    // Has no end of its own, so an entry that stops appearing shows that something outside the
    // routine stopped it.
    Routine forever(std::string tag) {
        for (;;) {
            mark(tag);
            co_await nextFrame();
        }
    }
    Routine throwsAfterAFrame() {
        mark("thrower");
        co_await nextFrame();
        throw std::runtime_error("routine trouble");
    }
    Routine childThatThrows() {
        mark("bad.child");
        co_await nextFrame();
        throw std::runtime_error("child trouble");
    }
    Routine destroysItsObjectThenThrows() {
        co_await nextFrame();
        // Once this returns, `this` refers to a destroyed component, so the body must not call
        // mark() or read a member. The throw below uses neither.
        Engine::current().destroyImmediate(object());
        throw std::runtime_error("after the end");
    }
    Routine parentOfThrower() {
        // The child's exception comes out of this co_await and ends this routine too, so the entry
        // below must never reach the journal.
        co_await childThatThrows();
        mark("parent.after.bad");
    }
};

// Index of the first journal entry starting with `prefix`, or -1.
int indexOf(const Journal& j, const std::string& prefix) {
    // rfind with position 0 matches only at the start of an entry. Searching for "after@"
    // therefore finds "after@3" but not an entry that merely contains that text further on.
    for (size_t i = 0; i < j.size(); ++i)
        if (j[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
}

TEST_F(sceneRoutine, EachWaitResumesAtItsPlaceInTheFrame) {
    struct Case {
        const char* what;
        std::function<WaitAwaiter(Runner&)> wait;
        float timeScale;
        double frame;          // frame length
        const char* after;     // when "after" happens
        const char* preceded;  // the journal entry just before it
    };
    // 60 fps frames hold physics steps in frames 2 to 6, 8 to 12, ...; the routine starts in the
    // onFrame of frame 2.
    const Case cases[] = {
        {"nextFrame", [](Runner&) { return nextFrame(); }, 1, kFrame, "after@3", "frame@3"},
        {"endOfFrame", [](Runner&) { return endOfFrame(); }, 1, kFrame, "after@2", "late@2"},
        {"physicsStep", [](Runner&) { return physicsStep(); }, 1, kFrame, "after@3", "physics@3"},
        {"seconds", [](Runner&) { return seconds(0.5); }, 1, kFrame, "after@32", "frame@32"},
        {"seconds at half speed", [](Runner&) { return seconds(0.5); }, 0.5f, kFrame, "after@62", "frame@62"},
        {"seconds at 50 fps", [](Runner&) { return seconds(0.1); }, 1, 0.02, "after@7", "frame@7"},
        {"seconds, time stopped", [](Runner&) { return seconds(0.1); }, 0, kFrame, "", ""},
        {"realSeconds, time stopped", [](Runner&) { return realSeconds(0.5); }, 0, kFrame, "after@32",
         "frame@32"},
        {"realSeconds at 50 fps", [](Runner&) { return realSeconds(0.1); }, 1, 0.02, "after@7", "frame@7"},
        {"until", [](Runner& r) { return until([&r] { return r.journal->size() > 12; }); }, 1, kFrame,
         "after@5", "frame@5"},
        {"physicsStep, time stopped", [](Runner&) { return physicsStep(); }, 0, kFrame, "", ""},
    };
    // The expected frames count from the start in frame 2. At 60 fps 0.5 seconds take 30 frames,
    // giving 32; at half speed they take 60, giving 62. With 0.02 second frames, 0.1 seconds take
    // 5, giving 7. For `until`, the journal holds 2 entries after frame 1, 6 after frame 2, 9
    // after frame 3 and 12 after frame 4, so it first exceeds 12 during frame 5.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Journal j;
        // Each case gets its own engine beside the fixture's, so frames count from the beginning
        // again and "before" falls in frame 2 every time. The journal is declared first so that it
        // is still there while the engine is torn down.
        Engine e;
        Runner& r = SceneObject::create("Runner").addComponent<Runner>(j);
        r.startAt = 2;
        auto wait = k.wait;
        r.make = [wait](Runner& self) { return self.waitOnce(wait(self)); };
        Time::setTimeScale(k.timeScale);
        for (int i = 0; i < 100; ++i) e.frame(k.frame);
        int before = indexOf(j, "before@");
        ASSERT_GE(before, 0);
        EXPECT_EQ(j[static_cast<size_t>(before)], "before@2");
        EXPECT_EQ(j[static_cast<size_t>(before) - 1], "frame@2");  // ran at once, inside onFrame
        int after = indexOf(j, "after@");
        // With time stopped these waits never come due, so after 100 frames the routine is still
        // suspended and still counted.
        if (!*k.after) {
            EXPECT_EQ(after, -1);
            EXPECT_EQ(e.routineCount(), 1u);
            continue;
        }
        // Strictly greater than 0, because the entry at `after` - 1 is read below.
        ASSERT_GT(after, 0);
        EXPECT_EQ(j[static_cast<size_t>(after)], k.after);
        EXPECT_EQ(j[static_cast<size_t>(after) - 1], k.preceded);
        EXPECT_EQ(e.routineCount(), 0u);
    }
}

TEST_F(sceneRoutine, StartsAtOnceUpToItsFirstWait) {
    Runner& r = SceneObject::create("Runner").addComponent<Runner>(journal);
    r.recordHooks = false;
    RoutineId id = r.startRoutine(r.repeat("tick", nextFrame(), 3));
    EXPECT_TRUE(id);
    EXPECT_EQ(take(), (Journal{"tick@0"}));
    EXPECT_EQ(engine.routineCount(), 1u);
    // The three rounds write "tick" in frames 0, 1 and 2, and the third wait ends in frame 3,
    // where "tick.done" is written. Frames 4 and 5 show that nothing follows.
    frames(5);
    EXPECT_EQ(take(), (Journal{"tick@1", "tick@2", "tick.done@3"}));
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(sceneRoutine, RepeatedWaitsResumeOncePerFrameOrStep) {
    Runner& r = SceneObject::create("Runner").addComponent<Runner>(journal);
    r.recordHooks = false;
    r.startRoutine(r.repeat("step", physicsStep(), 1000));
    r.startRoutine(r.repeat("end", endOfFrame(), 1000));
    // Drops the "step@0" and "end@0" entries written at the start, so the counts below cover
    // resumes only. Six frames hold physics steps in frames 2 to 6, which makes 5, and six frame
    // ends.
    take();
    frames(6);
    Journal j = take();
    EXPECT_EQ(std::count_if(j.begin(), j.end(), [](auto& s) { return s.rfind("step@", 0) == 0; }), 5);
    EXPECT_EQ(std::count_if(j.begin(), j.end(), [](auto& s) { return s.rfind("end@", 0) == 0; }), 6);
}

TEST_F(sceneRoutine, AwaitingAChildRunsItAndResumesTheParentAfterIt) {
    Runner& r = SceneObject::create("Runner").addComponent<Runner>(journal);
    r.recordHooks = false;
    r.startRoutine(r.grandparent());
    EXPECT_EQ(take(), (Journal{"gp.start@0", "parent.start@0", "child.start@0"}));
    frames(1);
    EXPECT_EQ(take(), (Journal{"child.middle@1"}));
    frames(1);
    // The child ends; the parent goes on in the same resume, through a child that never waits.
    EXPECT_EQ(take(), (Journal{"child.end@2", "parent.afterChild@2", "instant@2", "parent.afterInstant@2"}));
    // The parent's last wait ends here, and the grandparent finishes in the same resume without
    // needing a frame of its own.
    frames(1);
    EXPECT_EQ(take(), (Journal{"parent.end@3", "gp.end@3"}));
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(sceneRoutine, StopsWhenItsObjectIsDestroyedOrDeactivated) {
    struct Case {
        const char* what;
        std::function<void(Engine&, SceneObject&)> stop;
        bool destroys;
    };
    const Case cases[] = {
        {"destroy", [](Engine& e, SceneObject& o) { e.destroy(o); }, true},
        {"destroyImmediate", [](Engine& e, SceneObject& o) { e.destroyImmediate(o); }, true},
        {"deactivate", [](Engine&, SceneObject& o) { o.setActive(false); }, false},
        {"deactivate parent",
         [](Engine&, SceneObject& o) { o.transform().parent()->object().setActive(false); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Journal j;
        Engine e;
        SceneObject& root = SceneObject::create("Root");
        SceneObject& o = SceneObject::create("Runner", &root.transform());
        Runner& r = o.addComponent<Runner>(j);
        r.recordHooks = false;
        r.startRoutine(r.forever("tick"));
        e.frame(kFrame);
        k.stop(e, o);
        e.frame(kFrame);  // a deferred destroy lets the routine run in this frame
        // Taken after the extra frame, so the last tick that a deferred destroy still allows is
        // already included and any later growth is an error.
        size_t n = j.size();
        for (int i = 0; i < 5; ++i) e.frame(kFrame);
        EXPECT_EQ(j.size(), n);
        EXPECT_EQ(e.routineCount(), 0u);
        // The object is gone in these cases, so `o` must not be used below.
        if (k.destroys) continue;
        // Reactivation does not bring it back.
        root.setActive(true);
        // One case switched off the object itself and the other its parent. Setting both active
        // makes the object active in the hierarchy in either case.
        o.setActive(true);
        e.frame(kFrame);
        EXPECT_EQ(j.size(), n);
    }
}

TEST_F(sceneRoutine, StopRoutineAndStopAllRoutines) {
    Runner& r = SceneObject::create("Runner").addComponent<Runner>(journal);
    r.recordHooks = false;
    RoutineId a = r.startRoutine(r.forever("a"));
    RoutineId b = r.startRoutine(r.forever("b"));
    EXPECT_FALSE(a == b);
    frames(1);
    r.stopRoutine(a);
    // Discards what both routines wrote up to frame 1, leaving only frames 2 and 3 for the
    // comparison.
    take();
    frames(2);
    EXPECT_EQ(take(), (Journal{"b@2", "b@3"}));
    r.stopAllRoutines();
    frames(2);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(sceneRoutine, StoppingAParentAlsoStopsTheChildItAwaits) {
    Runner& r = SceneObject::create("Runner").addComponent<Runner>(journal);
    r.recordHooks = false;
    RoutineId id = r.startRoutine(r.parent());
    take();
    // The child is suspended at its first wait here. If it outlived its parent, "child.middle"
    // would appear in the next frame.
    r.stopRoutine(id);
    frames(4);
    EXPECT_TRUE(take().empty());
}

TEST_F(sceneRoutine, RoutineOnAnInactiveObjectDoesNotStart) {
    SceneObject& o = SceneObject::create("Off");
    Runner& r = o.addComponent<Runner>(journal);
    o.setActive(false);
    // The returned id is false and the journal stays empty, so not even the part before the first
    // wait runs. Calling forever() only creates the routine; its body waits for startRoutine.
    EXPECT_FALSE(r.startRoutine(r.forever("x")));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(sceneRoutine, AThrowingRoutineIsLoggedAndTheLoopGoesOn) {
    Runner& r = SceneObject::create("Noisy").addComponent<Runner>(journal);
    r.recordHooks = false;
    r.startRoutine(r.throwsAfterAFrame());
    r.startRoutine(r.parentOfThrower());
    r.startRoutine(r.forever("alive"));
    // Both failures happen in frame 1 and must be logged once each, not again in later frames. The
    // healthy routine writes at frames 0, 1, 2 and 3, hence the 4 entries, and is the one still
    // counted at the end.
    frames(3);
    EXPECT_EQ(log.errorsWith({"Noisy", "routine trouble"}), 1u) << log.dump();
    EXPECT_EQ(log.errorsWith({"Noisy", "child trouble"}), 1u) << log.dump();
    EXPECT_EQ(indexOf(journal, "parent.after.bad"), -1);
    EXPECT_EQ(
        std::count_if(journal.begin(), journal.end(), [](auto& s) { return s.rfind("alive@", 0) == 0; }), 4);
    EXPECT_EQ(engine.routineCount(), 1u);
}

TEST_F(sceneRoutine, ARoutineThatDestroysItsObjectAndThrowsIsStillLogged) {
    Runner& r = SceneObject::create("Doomed").addComponent<Runner>(journal);
    r.recordHooks = false;
    r.startRoutine(r.destroysItsObjectThenThrows());
    frames(2);
    EXPECT_EQ(log.errorsWith({"after the end"}), 1u) << log.dump();
    EXPECT_EQ(engine.findObject("Doomed"), nullptr);
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(sceneRoutine, AThrowingWaitConditionIsLogged) {
    Runner& r = SceneObject::create("Picky").addComponent<Runner>(journal);
    r.recordHooks = false;
    // Here the exception comes from the engine evaluating the condition, not from the routine's
    // body. The routine must end without reaching "after".
    r.startRoutine(r.waitOnce(until([]() -> bool { throw std::runtime_error("no"); })));
    frames(2);
    EXPECT_EQ(log.errorsWith({"Picky"}), 1u) << log.dump();
    EXPECT_EQ(indexOf(journal, "after@"), -1);
    EXPECT_EQ(engine.routineCount(), 0u);
}

}  // namespace
}  // namespace rut::test
