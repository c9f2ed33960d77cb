/*
 * Runs tweens through a real `Engine` with a `TweenSystem`, in frames of a fixed length, and
 * compares the target's value with one worked out by hand after a counted number of frames. The
 * tests cover loops, delays, killing, rewinding, targets that die first, time scale, shakes and a
 * player component loaded from data. A tween only moves when a frame is run, so each test makes
 * its tween first, then steps, then reads. Without the system in the engine a tween call gives an
 * inactive handle.
 */
#include "platform/tween/Tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Random.h"
#include "platform/data/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/TweenPlayer.h"

namespace rut {
namespace {

// Durations below turn into frame counts through this: 0.1 s is 6 frames, 0.2 s is 12 and 0.5 s is
// 30.
constexpr double kFrame = 1.0 / 60.0;

// Has a colour the way UI graphics and materials do.
class Tint : public Component {
public:
    Color color = Color::white();
    const Color& getColor() const { return color; }
    void setColor(const Color& c) { color = c; }
};

void expectNear(const Vector3& a, const Vector3& b, float tol, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Members are built in declaration order, so the engine stands before `obj` is created in it; keep
// `engine` first. The aliases after the class share this one fixture and only give the tests
// different suite names.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { tweens = &engine.addSystem<TweenSystem>(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.frame(kFrame);
    }
    // A linear move of obj along x from 0 to 10 over `duration`.
    TweenHandle moveX(float duration) {
        // Linear easing makes the position easy to predict: after half the duration x is halfway
        // between its start and 10.
        return Tween::moveLocal(obj.transform(), Vector3(10, 0, 0), duration).setEase(Ease::Linear);
    }
    float x() const { return obj.transform().localPosition().x; }

    Engine engine;
    TweenSystem* tweens = nullptr;
    SceneObject& obj = SceneObject::create("Target");
};
using tweenPlayback = TweenTest;
using tweenLifetime = TweenTest;
using tweenShake = TweenTest;
using tweenPlayer = TweenTest;

TEST_F(tweenPlayback, ScaleYoyoSwingsBetweenStartAndEndEachPeriodAndNeverCompletes) {
    int completions = 0;
    Tween::scale(obj.transform(), Vector3(1.1f, 1.1f, 1.1f), 0.2f)
        .setEase(Ease::Linear)
        .setLoops(-1, LoopType::Yoyo)
        .onComplete([&] { ++completions; });
    struct Sample {
        int frame;
        float scale;
    };
    // A pass is 12 frames: up over frames 0 to 12, down over 12 to 24, and again.
    const Sample samples[] = {{6, 1.05f},  {12, 1.1f}, {18, 1.05f}, {24, 1.0f},
                              {30, 1.05f}, {36, 1.1f}, {48, 1.0f}};
    int frame = 0;
    for (const auto& s : samples) {
        // Sample frames are counted from the tween's start, so only the difference to the last
        // sample is stepped.
        step(s.frame - frame);
        frame = s.frame;
        expectNear(obj.transform().localScale(), Vector3(s.scale, s.scale, s.scale), 1e-4f,
                   "frame " + std::to_string(s.frame));
    }
    // Another 600 frames are 50 passes, enough for an overshoot or a slow drift at the turning
    // points to show.
    for (int i = 0; i < 600; ++i) {
        step();
        ASSERT_GE(obj.transform().localScale().x, 1.0f - 1e-4f);
        ASSERT_LE(obj.transform().localScale().x, 1.1f + 1e-4f);
    }
    EXPECT_EQ(completions, 0);
}

TEST_F(tweenPlayback, RelativeEndIsAnOffsetFromTheStartAbsoluteEndIsTheValue) {
    struct Case {
        const char* name;
        std::function<TweenHandle(Transform&)> make;
        std::function<Vector3(const Transform&)> read;
        Vector3 absoluteEnd, relativeEnd;
    };
    // The object starts at local (1, 2, 3) under a parent at (100, 0, 0), scale 2, turned 30 degrees.
    const Case cases[] = {
        {"move", [](Transform& t) { return Tween::move(t, Vector3(10, 0, 0), 0.5f); },
         [](const Transform& t) { return t.position(); }, Vector3(10, 0, 0), Vector3(111, 2, 3)},
        {"moveLocal", [](Transform& t) { return Tween::moveLocal(t, Vector3(10, 0, 0), 0.5f); },
         [](const Transform& t) { return t.localPosition(); }, Vector3(10, 0, 0), Vector3(11, 2, 3)},
        {"scale", [](Transform& t) { return Tween::scale(t, Vector3(1, 1, 1), 0.5f); },
         [](const Transform& t) { return t.localScale(); }, Vector3(1, 1, 1), Vector3(3, 3, 3)},
        {"rotateLocal", [](Transform& t) { return Tween::rotateLocal(t, Vector3(0, 90, 0), 0.5f); },
         [](const Transform& t) { return t.localEulerAngles(); }, Vector3(0, 90, 0), Vector3(0, 120, 0)},
        {"to",
         [](Transform& t) {
             // `to` gets the transform as its target as well as a getter and a setter. Both
             // lambdas hold `t` by reference, which works because the object outlives the tween
             // here.
             return Tween::to(
                 t, [&t] { return t.localPosition(); }, [&t](const Vector3& v) { t.setLocalPosition(v); },
                 Vector3(0, 0, -3), 0.5f);
         },
         [](const Transform& t) { return t.localPosition(); }, Vector3(0, 0, -3), Vector3(1, 2, 0)},
    };
    for (const auto& c : cases) {
        for (const bool relative : {false, true}) {
            // The parent is moved but neither turned nor scaled, so the child starts at world
            // (101, 2, 3). A relative `move` by 10 therefore ends at x = 111, while a relative
            // `moveLocal` ends at x = 11. The scale of 2 and the 30 degree turn belong to the
            // child, giving 2 + 1 = 3 and 30 + 90 = 120.
            SceneObject& parent = SceneObject::create("Parent");
            parent.transform().setPosition(Vector3(100, 0, 0));
            SceneObject& o = SceneObject::create("Moved", &parent.transform());
            o.transform().setLocalPosition(Vector3(1, 2, 3));
            o.transform().setLocalScale(Vector3(2, 2, 2));
            o.transform().setLocalEulerAngles(Vector3(0, 30, 0));
            c.make(o.transform()).setRelative(relative);
            // Half a second is 30 frames; the extra one keeps rounding in the summed time from
            // leaving the tween just short of its end.
            step(31);
            expectNear(c.read(o.transform()), relative ? c.relativeEnd : c.absoluteEnd, 1e-3f,
                       std::string(c.name) + (relative ? " relative" : " absolute"));
        }
    }
}

TEST_F(tweenPlayback, DelayWaitsThenStartsFromWhereTheValueIsThen) {
    int updates = 0, completions = 0;
    moveX(0.5f).setDelay(0.5f).onUpdate([&] { ++updates; }).onComplete([&] { ++completions; });
    // The delay lasts 30 frames, so after 15 the tween has neither written a value nor called
    // `onUpdate`.
    step(15);
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(updates, 0);
    // Moving the object during the delay shows when the start is read. The next 15 frames finish
    // the delay and 15 more do half the move: 2 + (10 - 2) / 2 = 6. A start taken at creation
    // would give 5.
    obj.transform().setLocalPosition(Vector3(2, 0, 0));
    step(15 + 15);
    EXPECT_NEAR(x(), 6, 1e-3f);
    EXPECT_GT(updates, 0);
    step(15);
    EXPECT_NEAR(x(), 10, 1e-4f);
    EXPECT_EQ(completions, 1);
}

TEST_F(tweenPlayback, OnCompleteRunsOnceWhenTheLastLoopEnds) {
    struct Case {
        int loops;
        LoopType type;
        float endX;
    };
    const Case cases[] = {{1, LoopType::Restart, 10},
                          {3, LoopType::Restart, 10},
                          {2, LoopType::Yoyo, 0},
                          {3, LoopType::Yoyo, 10}};
    for (const auto& c : cases) {
        // The last case may have left x at 10, and a move from 10 to 10 would prove nothing.
        obj.transform().setLocalPosition(Vector3::zero());
        int completions = 0;
        const TweenHandle h = moveX(0.1f).setLoops(c.loops, c.type).onComplete([&] { ++completions; });
        // One pass of 0.1 s is 6 frames, so three loops end at frame 18. The check one frame
        // earlier proves that the end of an inner loop does not call `onComplete`.
        const int framesToEnd = 6 * c.loops;
        step(framesToEnd - 1);
        EXPECT_EQ(completions, 0) << c.loops;
        EXPECT_TRUE(h.isActive()) << c.loops;
        // Stepping far past the end would reveal a second completion or a value that still moves.
        // A yoyo with an even number of passes finishes back at 0, one with an odd number at 10.
        step(120);
        EXPECT_EQ(completions, 1) << c.loops;
        EXPECT_FALSE(h.isActive()) << c.loops;
        EXPECT_NEAR(x(), c.endX, 1e-4f) << c.loops;
    }
}

TEST_F(tweenPlayback, KillLeavesTheValueOrCompletesIt) {
    struct Case {
        int loops;
        bool complete;
        float xAfterKill;
        int completions;
    };
    // Killed halfway through the first pass.
    const Case cases[] = {{1, false, 5, 0}, {1, true, 10, 1}, {3, true, 10, 1}, {-1, true, 10, 0}};
    for (const auto& c : cases) {
        obj.transform().setLocalPosition(Vector3::zero());
        int completions = 0;
        const TweenHandle h = moveX(0.5f).setLoops(c.loops).onComplete([&] { ++completions; });
        step(15);
        h.kill(c.complete);
        EXPECT_FALSE(h.isActive());
        // Running on for 60 frames shows that a killed tween no longer writes to its target.
        step(60);
        EXPECT_NEAR(x(), c.xAfterKill, 1e-3f) << c.loops << " " << c.complete;
        EXPECT_EQ(completions, c.completions) << c.loops << " " << c.complete;
        h.kill(true);  // a dead tween's handle does nothing
        EXPECT_EQ(completions, c.completions);
    }
}

TEST_F(tweenPlayback, RewindReturnsToTheStartAndHoldsUntilPlayed) {
    obj.transform().setLocalPosition(Vector3(2, 0, 0));
    int completions = 0;
    const TweenHandle h = moveX(0.5f).setDelay(0.25f).onComplete([&] { ++completions; });
    // Fifteen frames of delay and 15 of the move bring x from 2 to 6.
    step(15 + 15);
    EXPECT_NEAR(x(), 6, 1e-3f);
    h.rewind();
    // No frame runs between the rewind and this check, so `rewind` itself must write the start
    // value back.
    EXPECT_EQ(x(), 2);
    step(60);
    EXPECT_EQ(x(), 2);
    // A rewound tween is still alive but not playing, so its handle can be used to start it again.
    EXPECT_TRUE(h.isActive());
    EXPECT_FALSE(h.isPlaying());
    h.play();
    step(15 + 15);  // the delay again, then half the move from the same start
    EXPECT_NEAR(x(), 6, 1e-3f);
    // Only 15 frames of the move are left; the rest would expose a second completion.
    step(30);
    EXPECT_EQ(completions, 1);
}

TEST_F(tweenLifetime, TweenDiesSilentlyWithItsTarget) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& parent, SceneObject& child)> destroy;
    };
    // The first three cases remove the whole object, later or at once, directly or through its
    // parent. The last removes only the `Tint`, so the tween on the transform has to live on.
    const Case cases[] = {
        {"object", [](SceneObject&, SceneObject& child) { destroy(child); }},
        {"object at once",
         [](SceneObject&, SceneObject& child) { Engine::current().destroyImmediate(child); }},
        {"parent", [](SceneObject& parent, SceneObject&) { destroy(parent); }},
        {"component",
         [](SceneObject&, SceneObject& child) {
             Engine::current().destroyImmediate(*child.getComponent<Tint>());
         }},
    };
    for (const auto& c : cases) {
        SceneObject& parent = SceneObject::create("Parent");
        SceneObject& child = SceneObject::create("Child", &parent.transform());
        Tint& tint = child.addComponent<Tint>();
        int calls = 0;
        const auto count = [&] { ++calls; };
        const TweenHandle colour = Tween::color(tint, Color::red(), 1).onComplete(count);
        const TweenHandle scale = Tween::scale(child.transform(), 2, 1).onComplete(count);
        step(10);
        c.destroy(parent, child);
        // These frames give a destroy that is not immediate time to take effect before the handles
        // are checked.
        step(2);
        EXPECT_FALSE(colour.isActive()) << c.name;
        EXPECT_EQ(scale.isActive(), std::string(c.name) == "component") << c.name;
        // In the component case the scale tween is still running and would complete within the 120
        // frames below, raising `calls` to 1. Killing it first keeps the expected count at 0 for
        // every case, and shows that `killAll` does not call `onComplete`.
        tweens->killAll();
        step(120);
        EXPECT_EQ(calls, 0) << c.name;
        EXPECT_EQ(tweens->activeCount(), 0) << c.name;
    }
}

TEST_F(tweenLifetime, KillTweensOfAnObjectTakesThoseOfItsTransformAndComponents) {
    Tint& tint = obj.addComponent<Tint>();
    SceneObject& other = SceneObject::create("Other");
    const TweenHandle a = Tween::scale(obj.transform(), 2, 1);
    const TweenHandle b = Tween::color(tint, Color::clear(), 1);
    const TweenHandle c = Tween::scale(other.transform(), 2, 1);
    step();
    // The count is of tweens killed: one targets the object's transform, the other its `Tint`. The
    // tween of `other` must not be counted.
    EXPECT_EQ(Tween::killTweensOf(obj), 2);
    EXPECT_FALSE(a.isActive());
    EXPECT_FALSE(b.isActive());
    EXPECT_TRUE(c.isActive());
    // Passing true finishes the tween as it is killed, so the scale is compared with no tolerance
    // and without another frame.
    EXPECT_EQ(Tween::killTweensOf(other.transform(), true), 1);
    expectNear(other.transform().localScale(), Vector3(2, 2, 2), 0);
}

TEST_F(tweenPlayback, UnscaledTweensRunWhileGameTimeIsStopped) {
    const TweenHandle scaled = moveX(0.5f);
    float volume = 0;
    const TweenHandle unscaled =
        Tween::to([&] { return volume; }, [&](float v) { volume = v; }, 1.0f, 0.5f).setUnscaledTime();
    // With game time stopped, 15 frames take the unscaled tween halfway to 1 while x stays at 0.
    // After time resumes, 15 more finish the unscaled one, but the scaled one has only had half of
    // its 30 frames and stands at 5.
    Time::setTimeScale(0);
    step(15);
    EXPECT_EQ(x(), 0);
    EXPECT_NEAR(volume, 0.5f, 1e-3f);
    Time::setTimeScale(1);
    step(15);
    EXPECT_NEAR(x(), 5, 1e-3f);
    EXPECT_FALSE(unscaled.isActive());
    EXPECT_TRUE(scaled.isActive());
}

TEST_F(tweenShake, ShakeStaysWithinStrengthAndEndsWhereItBegan) {
    enum class Kind { Position, Rotation, Scale };
    struct Case {
        Kind kind;
        Vector3 strength;
        bool fadeOut;
    };
    const Case cases[] = {{Kind::Position, {0.5f, 1, 2}, true},
                          {Kind::Position, {0, 3, 0}, false},
                          {Kind::Rotation, {0, 0, 15}, true},
                          {Kind::Rotation, {5, 10, 0}, true},
                          {Kind::Scale, {0.2f, 0.2f, 0.2f}, true}};
    // A fixed seed gives the same shakes on every run, so a failure can be repeated.
    Random::initState(7);
    const Vector3 position(1, 2, 3), scale(1, 1, 1);
    const Quaternion rotation = Quaternion::euler(10, 20, 30);
    Transform& t = obj.transform();
    for (const auto& c : cases) {
        // Each case starts from the same pose, because every offset below is measured from these
        // constants.
        t.setLocalPosition(position);
        t.setLocalRotation(rotation);
        t.setLocalScale(scale);
        TweenHandle h;
        switch (c.kind) {
            case Kind::Position:
                h = Tween::shakePosition(t, 0.5f, c.strength, 20, 90, c.fadeOut);
                break;
            case Kind::Rotation:
                h = Tween::shakeRotation(t, 0.5f, c.strength, 20, 90, c.fadeOut);
                break;
            case Kind::Scale:
                h = Tween::shakeScale(t, 0.5f, c.strength, 20, 90, c.fadeOut);
                break;
        }
        float largest = 0;
        // The shake lasts 30 frames; the last 10 check that nothing moves after it ends.
        for (int i = 0; i < 40; ++i) {
            step();
            // Rotation cases leave this at zero and are measured by angle instead, as a turn
            // cannot be read off axis by axis here.
            const Vector3 moved = c.kind == Kind::Position ? t.localPosition() - position
                                  : c.kind == Kind::Scale  ? t.localScale() - scale
                                                           : Vector3::zero();
            for (int axis = 0; axis < 3; ++axis) {
                // An axis with zero strength must stay still apart from the tolerance, so a
                // strength of (0, 3, 0) may only move y.
                ASSERT_LE(std::fabs(moved[axis]), std::fabs(c.strength[axis]) + 1e-4f) << i;
                largest = std::max(largest, std::fabs(moved[axis]));
            }
            // Turns about several axes add up to at most the sum of their angles.
            const float turned = Quaternion::angle(rotation, t.localRotation());
            // For strength (5, 10, 0) the limit is 15 degrees.
            ASSERT_LE(turned, c.strength.x + c.strength.y + c.strength.z + 1e-2f) << i;
            if (c.kind == Kind::Rotation) largest = std::max(largest, turned);
        }
        EXPECT_FALSE(h.isActive());
        // The bounds above would also hold for a shake that does nothing, so it must reach a fair
        // part of its strength: more than 4.5 degrees for a strength of 15.
        EXPECT_GT(largest, 0.3f * std::max({c.strength.x, c.strength.y, c.strength.z}));
        // Position, scale and rotation are all compared whatever was shaken, so a shake that
        // disturbs another property fails too.
        expectNear(t.localPosition(), position, 1e-5f);
        expectNear(t.localScale(), scale, 1e-5f);
        EXPECT_LT(Quaternion::angle(rotation, t.localRotation()), 1e-2f);
    }
}

TEST_F(tweenShake, PunchScaleOvershootsThenSettles) {
    Tween::punchScale(obj.transform(), Vector3(0.5f, 0.5f, 0.5f), 0.5f, 10, 1);
    float highest = 1, lowest = 1;
    // Forty frames run past the 30 of the punch, so the last check sees the settled value. On the
    // way the scale must rise to about 1 + 0.5 and also swing back below its start.
    for (int i = 0; i < 40; ++i) {
        step();
        highest = std::max(highest, obj.transform().localScale().x);
        lowest = std::min(lowest, obj.transform().localScale().x);
    }
    EXPECT_NEAR(highest, 1.5f, 0.05f);
    EXPECT_LT(lowest, 0.9f);
    expectNear(obj.transform().localScale(), Vector3(1, 1, 1), 1e-5f);
}

// This uses its own engine, since the fixture would add a `TweenSystem`. Chaining `setLoops` on
// the inactive handle must be harmless, and a frame must leave the scale alone.
TEST(tweenSystem, WithoutOneNoTweenIsMade) {
    Engine engine;
    SceneObject& o = SceneObject::create("Target");
    const TweenHandle h = Tween::scale(o.transform(), 2, 0.1f).setLoops(3);
    EXPECT_FALSE(h.isActive());
    engine.frame(kFrame);
    EXPECT_EQ(o.transform().localScale(), Vector3::one());
}

TEST_F(tweenPlayer, TweenPlayerFromDataPlaysOnEnableAndRewindsOnDisable) {
    // The types have to be registered before the lookup by name can find the component.
    registerTweenTypes();
    const TypeInfo* info = TypeRegistry::instance().find("TweenPlayer");
    ASSERT_NE(info, nullptr);
    std::vector<LoadError> errors;
    LoadContext ctx("player.json", errors);
    auto player = info->createComponent();
    readRecord(player.get(), *info,
               Json::parse(R"({"kind": "scale", "value": [1.2, 1.2, 1.2], "duration": 0.2, "ease": "linear",
                               "loops": -1, "loopType": "yoyo"})"),
               ctx);
    // The message is only built when the check fails, so `front()` is not reached on an empty
    // list.
    ASSERT_TRUE(errors.empty()) << errors.front().text();
    // The object is switched off while the component is added, so that enabling it, not adding it,
    // starts the tween.
    obj.setActive(false);
    obj.addComponent(std::move(player));
    obj.setActive(true);
    step(6);
    // Six of the 12 frames in a pass give 1 + 0.2 / 2 = 1.1.
    EXPECT_NEAR(obj.transform().localScale().x, 1.1f, 1e-4f);
    obj.setActive(false);
    // Disabling puts the start scale back at once, with no frame in between.
    EXPECT_EQ(obj.transform().localScale(), Vector3::one());
    step(6);
    obj.setActive(true);
    // A full pass from the start reaches 1.2. A tween that resumed where it was disabled would be
    // 18 frames in, already halfway down again at 1.1.
    step(12);
    EXPECT_NEAR(obj.transform().localScale().x, 1.2f, 1e-4f);
}

}  // namespace
}  // namespace rut
