/*
 * Checks what one call of engine.frame() does: the order of its parts, and how the time passed in
 * becomes game time, fixed physics steps and real time. Recorder and Stepper write system calls,
 * component hooks and routine resumptions into one shared journal, so their relative order can be
 * compared. Clock instead samples Time inside the hooks and counts physics steps per frame. Calls
 * to take() between stages drop entries that are already checked or of no interest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/scene/Engine.h"

namespace rut::test {
namespace {

using sceneFrame = EngineTest;

// Keeps what Time says inside each hook.
class Clock : public Component {
public:
    // Entry i of frameDelta and of stepsPerFrame belongs to the same frame, as onFrame pushes
    // both.
    std::vector<float> physicsDelta, frameDelta;
    std::vector<int> stepsPerFrame;
    int steps = 0;
    void onPhysicsStep() override {
        ++steps;
        physicsDelta.push_back(Time::deltaTime());
    }
    void onFrame() override {
        frameDelta.push_back(Time::deltaTime());
        // Physics steps run before the frame hook, so the count gathered since the last onFrame is
        // this frame's own. Resetting it here starts the next frame at zero.
        stepsPerFrame.push_back(steps);
        steps = 0;
    }
};

// Notes the engine's calls into a system and a component's hooks in one journal.
class Recorder : public EngineSystem {
public:
    explicit Recorder(Journal& j) : journal(&j) {}
    Journal* journal;
    void beginFrame() override { journal->push_back("sys:input"); }
    // Keeps the first four characters, so 0.02 is printed as "0.020000" and noted as "0.02".
    void physicsStep(float dt) override { journal->push_back("sys:step " + std::to_string(dt).substr(0, 4)); }
    void afterRoutines(float) override { journal->push_back("sys:tweens"); }
    void render() override { journal->push_back("sys:render"); }
    void endFrame() override { journal->push_back("sys:end"); }
    void sceneUnloading(Scene& s) override { journal->push_back("sys:unloading " + s.name()); }
    void quit() override { journal->push_back("sys:quit"); }
};

// A Probe with three endless routines, one for each kind of wait. Each awaits before it writes, so
// starting one adds nothing to the journal and every entry marks a resumption.
class Stepper : public Probe {
public:
    using Probe::Probe;
    Routine everyStep() {
        for (;;) {
            co_await physicsStep();
            journal->push_back("routine:step");
        }
    }
    Routine everyFrame() {
        for (;;) {
            co_await nextFrame();
            journal->push_back("routine:frame");
        }
    }
    Routine everyEnd() {
        for (;;) {
            co_await endOfFrame();
            journal->push_back("routine:end");
        }
    }
    void onApplicationQuit() override { journal->push_back(tag + ":quit"); }
};

TEST_F(sceneFrame, OneFrameRunsItsPartsInOrder) {
    engine.addSystem<Recorder>(journal);
    EXPECT_NE(engine.system<Recorder>(), nullptr);
    SceneObject& o = SceneObject::create("O");
    Stepper& s = o.addComponent<Stepper>(journal, "c");
    s.startRoutine(s.everyStep());
    s.startRoutine(s.everyFrame());
    s.startRoutine(s.everyEnd());
    // Drops the create and enable entries, so the next journal holds the frame alone.
    take();
    engine.frame(0.04);  // two physics steps
    // Physics hooks, the systems' step and the step routines repeat as a group for each of the two
    // steps. The start hook comes once, before the first group.
    EXPECT_EQ(take(), (Journal{"sys:input", "c:start", "c:physics", "sys:step 0.02", "routine:step",
                               "c:physics", "sys:step 0.02", "routine:step", "c:frame", "routine:frame",
                               "sys:tweens", "c:late", "sys:render", "routine:end", "sys:end"}));
    // Deferred destruction comes after the end-of-frame routines, before the systems' frame end.
    destroy(o);
    // 0.001 s is too short for a step, so this journal has no physics entries.
    engine.frame(0.001);
    EXPECT_EQ(take(), (Journal{"sys:input", "c:frame", "routine:frame", "sys:tweens", "c:late", "sys:render",
                               "routine:end", "c:disable", "c:destroy", "sys:end"}));
    SceneObject::create("Q").addComponent<Stepper>(journal, "q");
    take();
    engine.quit();
    engine.quit();  // once only
    // Components hear the quit before the systems do, and the second call adds nothing.
    EXPECT_EQ(take(), (Journal{"q:quit", "sys:quit"}));
}

TEST_F(sceneFrame, SixtyFpsFramesRunFiftyPhysicsStepsASecond) {
    Clock& c = SceneObject::create("Clock").addComponent<Clock>();
    frames(300);
    int total = 0;
    for (int n : c.stepsPerFrame) total += n;
    // 300 frames at 60 fps are 5 seconds, and 5 / 0.02 = 250 steps.
    EXPECT_EQ(total, 250);
    ASSERT_EQ(c.stepsPerFrame.size(), 300u);
    // Never more than one step in a 1/60 s frame, and never two frames in a row without one.
    for (size_t i = 0; i < c.stepsPerFrame.size(); ++i) {
        EXPECT_LE(c.stepsPerFrame[i], 1) << i;
        if (i > 0) {
            // Two frames add up to about 0.033 s, more than one 0.02 s step, so at least one step
            // must fall within any neighbouring pair.
            EXPECT_GE(c.stepsPerFrame[i] + c.stepsPerFrame[i - 1], 1) << i;
        }
    }
    EXPECT_EQ(Time::frameCount(), 300);
    EXPECT_NEAR(Time::time(), 5.0, 1e-3);
    EXPECT_NEAR(Time::fixedTime(), 5.0, 1e-3);
}

TEST_F(sceneFrame, DeltaTimeInsidePhysicsIsTheFixedStep) {
    Clock& c = SceneObject::create("Clock").addComponent<Clock>();
    frames(30);
    ASSERT_FALSE(c.physicsDelta.empty());
    // Time::deltaTime() depends on where it is read: inside a physics step it gives the fixed
    // step, inside onFrame the frame's own length.
    for (float d : c.physicsDelta) EXPECT_FLOAT_EQ(d, 0.02f);
    for (float d : c.frameDelta) EXPECT_FLOAT_EQ(d, static_cast<float>(kFrame));
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST_F(sceneFrame, ALongFrameIsCappedAtAThirdOfASecond) {
    Clock& c = SceneObject::create("Clock").addComponent<Clock>();
    engine.frame(0.001);
    // Two seconds go in, but only a third of a second counts for game time, the unscaled delta and
    // physics.
    engine.frame(2.0);
    ASSERT_EQ(c.frameDelta.size(), 2u);
    EXPECT_FLOAT_EQ(c.frameDelta[1], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(c.stepsPerFrame[1], 16);  // 0.334 s of steps of 0.02
    EXPECT_NEAR(Time::time(), 0.001 + 1.0 / 3.0, 1e-5);
    // Real time is not capped.
    EXPECT_NEAR(Time::realtimeSinceStartup(), 2.001, 1e-9);
}

TEST_F(sceneFrame, TimeScaleZeroStopsGameTimeAndPhysicsButNotRealTime) {
    Clock& c = SceneObject::create("Clock").addComponent<Clock>();
    frames(10);
    const float gameTime = Time::time();
    const float fixedTime = Time::fixedTime();
    const double real = Time::realtimeSinceStartup();
    const float unscaled = Time::unscaledTime();
    // Forgets the ten warm-up frames so that the loops below see only frames run at time scale
    // zero.
    c.stepsPerFrame.clear();
    c.frameDelta.clear();

    Time::setTimeScale(0);
    frames(60);
    EXPECT_FLOAT_EQ(Time::time(), gameTime);
    EXPECT_FLOAT_EQ(Time::fixedTime(), fixedTime);
    for (int n : c.stepsPerFrame) EXPECT_EQ(n, 0);
    for (float d : c.frameDelta) EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(c.frameDelta.size(), 60u);  // frames themselves go on
    // 60 frames of 1/60 s add one second of real time although game time stands still.
    EXPECT_NEAR(Time::realtimeSinceStartup(), real + 1.0, 1e-6);
    EXPECT_NEAR(Time::unscaledTime(), unscaled + 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), static_cast<float>(kFrame));

    Time::setTimeScale(0.5f);
    c.stepsPerFrame.clear();
    frames(120);
    int total = 0;
    for (int n : c.stepsPerFrame) total += n;
    // 120 frames are two real seconds, halved to one game second. The ten warm-up frames left
    // about 0.007 s after 8 steps, so 1.007 / 0.02 still gives 50 whole steps.
    EXPECT_EQ(total, 50);  // one game second
    EXPECT_NEAR(Time::time(), gameTime + 1.0f, 1e-3);
}

TEST_F(sceneFrame, FixedStepCanBeChanged) {
    Clock& c = SceneObject::create("Clock").addComponent<Clock>();
    Time::setFixedDeltaTime(0.01f);
    Time::setFixedDeltaTime(-1);  // ignored
    frames(60);
    int total = 0;
    for (int n : c.stepsPerFrame) total += n;
    // One second in steps of 0.01 s gives 100, which also shows that the negative value did not
    // replace the earlier setting.
    EXPECT_EQ(total, 100);
    EXPECT_FLOAT_EQ(c.physicsDelta.front(), 0.01f);
}

}  // namespace
}  // namespace rut::test
