/*
 * Checks how clips are sampled between keys, how an Animator plays them over time, and how clips
 * and override controllers load from JSON. One fixture serves three suites through aliases: a test
 * builds a rig in code or writes JSON assets and loads them as a scene, steps the engine by fixed
 * frames and reads the transforms back. Problems arrive by two routes, error lines caught by a log
 * listener and the list kept by the asset loader. The assets root, the log and that list outlive a
 * single test, so the fixture sets them up anew each time.
 */
#include "platform/anim/Animator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace rut {
namespace {

// Sixty steps make one second, so frames(30) moves an animator at normal speed by 0.5 s.
constexpr double kFrame = 1.0 / 60.0;

// The tolerance holds for each axis on its own, not for the distance between the points.
void expectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A fresh engine, its own assets folder and the log lines written during the test.
class AnimTest : public ::testing::Test {
protected:
    AnimTest() {
        Log::setEcho(false);
        dir = std::filesystem::temp_directory_path() /
              ("rut-anim-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Assets::setRoot(dir);
        // Load errors are kept outside the fixture, so those of an earlier test would otherwise be
        // counted here.
        clearRecentLoadErrors();
        // Scenes name components by type string, so the Animator type has to be registered before
        // one loads.
        registerAnimTypes();
        engine.setSceneSource(std::make_shared<JsonSceneSource>());
        logId = Log::addListener([this](const LogLine& l) {
            if (l.level == LogLevel::Error) errors.push_back(l.text);
        });
    }
    ~AnimTest() override {
        // The listener captures this and writes into errors, so it must be gone before the members
        // are destroyed. The engine member is destroyed after this body, so what its teardown logs
        // is not recorded.
        Log::removeListener(logId);
        std::filesystem::remove_all(dir);
        Log::setEcho(true);
    }
    void write(const std::string& path, const std::string& text) {
        // An ofstream creates no folders, so the parents of a path such as "clips/drive.json" are
        // made first.
        std::filesystem::create_directories((dir / path).parent_path());
        std::ofstream(dir / path) << text;
    }
    bool loadScene(const std::string& text) {
        write("scenes/test.json", text);
        // The build list holds this one scene, which is why index 0 loads it.
        engine.setBuildList({{"test", "scenes/test.json"}});
        return engine.loadSceneNow(0);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // A rig "Truck" with a child "Body", animated by a one-second clip that drives Body from the
    // origin to z = 10 and turns it from yaw 0 to yaw 90.
    Animator& rig() {
        // Each call makes a new clip, so a test may change its rig without touching another. The
        // track's last list is empty, which leaves the scale without keys.
        auto c = std::make_shared<AnimationClip>();
        c->frameRate = 30;
        c->length = 1;
        c->tracks.push_back({"Body",
                             {{0, {0, 0, 0}}, {1, {0, 0, 10}}},
                             {{0, Quaternion::euler(0, 0, 0)}, {1, Quaternion::euler(0, 90, 0)}},
                             {}});
        SceneObject& truck = SceneObject::create("Truck");
        // body follows the newest rig: a second call repoints it, and after the rig is destroyed
        // it must not be used until rig() runs again.
        body = &SceneObject::create("Body", &truck.transform());
        Animator& a = truck.addComponent<Animator>();
        a.clip = c;
        return a;
    }

    std::filesystem::path dir;
    std::vector<std::string> errors;
    int logId = 0;
    Engine engine;
    SceneObject* body = nullptr;
};
using animSampling = AnimTest;
using animPlayback = AnimTest;
using animData = AnimTest;

TEST_F(animSampling, PositionsLerpAndRotationsSlerpBetweenKeysAndHoldBeyondThem) {
    const std::vector<VectorKey> pos = {{1, {0, 0, 0}}, {3, {4, -2, 8}}};
    const std::vector<RotationKey> rot = {{1, Quaternion::euler(0, 0, 0)}, {3, Quaternion::euler(0, 90, 0)}};
    struct Case {
        float time;
        Vector3 position;
        float yaw;
    };
    // At 1.5 s the sample is (1.5 - 1) / (3 - 1) = 0.25 of the way, which gives (1, -0.5, 2) and a
    // yaw of 22.5. Times 0 and 9 lie outside the keys and give the first and the last key.
    for (const Case& c : {Case{0, {0, 0, 0}, 0}, Case{1, {0, 0, 0}, 0}, Case{1.5f, {1, -0.5f, 2}, 22.5f},
                          Case{2, {2, -1, 4}, 45}, Case{3, {4, -2, 8}, 90}, Case{9, {4, -2, 8}, 90}}) {
        SCOPED_TRACE(c.time);
        expectNear(AnimationClip::sample(pos, c.time), c.position);
        // Slerp turns at an even rate, so the yaw is linear in time even where a plain lerp is not.
        EXPECT_NEAR(AnimationClip::sample(rot, c.time).eulerAngles().y, c.yaw, 1e-3f);
    }
}

TEST_F(animSampling, ClipDurationIsItsLengthOrItsLastKey) {
    AnimationClip c;
    // No length is set yet, so the latest key of any kind decides: positions end at 2 and
    // rotations at 3.5. An explicit length of 5 then takes over, though no key reaches it.
    c.tracks.push_back({"", {{0, {}}, {2, {}}}, {{0, {}}, {3.5f, {}}}, {}});
    EXPECT_FLOAT_EQ(c.duration(), 3.5f);
    c.length = 5;
    EXPECT_FLOAT_EQ(c.duration(), 5);
}

TEST_F(animPlayback, TimeAdvancesBySpeedTimesScaledFrameTime) {
    struct Case {
        float speed;
        float timeScale;
        float after30Frames;
    };
    // Expected time is 30 / 60 s times speed times time scale, so speed 1.6 gives 0.8 and puts
    // Body at z = 8. The clip lasts one second, which makes the normalized time equal to the time.
    for (const Case& c :
         {Case{1, 1, 0.5f}, Case{0.5f, 1, 0.25f}, Case{1.6f, 1, 0.8f}, Case{1, 0.5f, 0.25f}, Case{0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", time scale " << c.timeScale);
        Animator& a = rig();
        a.speed = c.speed;
        Time::setTimeScale(c.timeScale);
        frames(30);
        EXPECT_NEAR(a.time(), c.after30Frames, 1e-4f);
        EXPECT_NEAR(a.normalizedTime(), c.after30Frames, 1e-4f);
        expectNear(body->transform().localPosition(), {0, 0, 10 * c.after30Frames}, 1e-3f);
        // Holds for speed 0 too: the clock stands still but the animator still counts as playing.
        EXPECT_TRUE(a.isPlaying());
        destroy(a.object());
        frames(1);
    }
    // The time scale is static state, so it is put back for the tests that follow.
    Time::setTimeScale(1);
}

TEST_F(animPlayback, AtTheEndALoopingClipWrapsAndAClampedOneHoldsItsLastPoseAndStops) {
    struct Case {
        bool loop;
        float time;
        bool playing;
        float z;
    };
    for (const Case& c : {Case{true, 0.5f, true, 5}, Case{false, 1, false, 10}}) {
        SCOPED_TRACE(c.loop ? "loop" : "clamp");
        Animator& a = rig();
        a.loop = c.loop;
        // 90 frames are 1.5 s of a one-second clip: looping wraps to 0.5 and z = 5, clamping stays
        // at 1 and z = 10.
        frames(90);
        EXPECT_NEAR(a.time(), c.time, 1e-3f);
        EXPECT_EQ(a.isPlaying(), c.playing);
        EXPECT_NEAR(body->transform().localPosition().z, c.z, 1e-2f);
        destroy(a.object());
        frames(1);
    }
}

TEST_F(animPlayback, PlayRestartsStopHoldsAndSetTimePoses) {
    Animator& a = rig();
    frames(30);
    // Stopped at 0.5 s, the clock must still read 0.5 after thirty more frames.
    a.stop();
    frames(30);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_NEAR(a.time(), 0.5f, 1e-4f);
    // No frame runs between this call and the check, so the pose is applied at once, even while
    // stopped: 0.25 of the way to 10 is 2.5.
    a.setNormalizedTime(0.25f);
    EXPECT_NEAR(body->transform().localPosition().z, 2.5f, 1e-4f);
    // Starts again from 0, not from the time set above, and poses Body there without waiting for a
    // frame.
    a.play();
    EXPECT_TRUE(a.isPlaying());
    EXPECT_FLOAT_EQ(a.time(), 0);
    EXPECT_NEAR(body->transform().localPosition().z, 0, 1e-4f);
}

TEST_F(animPlayback, TracksNamingMissingObjectsAreReportedOnceAndTheRestStillPlays) {
    Animator& a = rig();
    // Copies the clip before adding tracks, then swaps the copy in. The empty path in the last
    // track stands for the animator's own object, so Truck itself moves to y = 1.
    auto c = std::make_shared<AnimationClip>(*a.clip);
    c->tracks.push_back({"Wheels/FrontLeft", {{0, {}}, {1, {1, 1, 1}}}, {}, {}});
    c->tracks.push_back({"", {{0, {0, 1, 0}}, {1, {0, 1, 0}}}, {}, {}});
    a.clip = c;
    // Sixty frames would log sixty errors if the missing object were reported on every one.
    frames(60);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'Truck'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("'Wheels/FrontLeft'"), std::string::npos) << errors[0];
    EXPECT_GT(body->transform().localPosition().z, 9.0f);
    expectNear(a.transform().localPosition(), {0, 1, 0});
}

TEST_F(animData, OverrideControllerFindsClipsBySlotAndGivesAnEmptyClipForAMissingSlot) {
    write("clips/drive.json", R"({"type": "AnimationClip", "frameRate": 24, "length": 2,
        "tracks": [{"path": "Body", "position": [[0, 0, 0, 0], [2, 0, 0, 8]]}]})");
    // The first slot refers to its clip by path and the second holds it inline; both forms must
    // work in one controller.
    write("clips/set.json", R"({"type": "AnimatorOverrideController", "clips": [
        {"slot": "ai_1", "clip": "clips/drive.json"},
        {"slot": "ai_2", "clip": {"frameRate": 60, "tracks": [{"path": "Body", "position": [[0, 0, 0, 0], [1, 5, 0, 0]]}]}}]})");
    ASSERT_TRUE(loadScene(R"({"objects": [
        {"name": "One", "components": [{"type": "Animator", "controller": "clips/set.json"}],
         "children": [{"name": "Body"}]},
        {"name": "Two", "components": [{"type": "Animator", "controller": "clips/set.json", "slot": "ai_2"}],
         "children": [{"name": "Body"}]}]})"));
    // The message after << is evaluated only when the check fails, so indexing the empty list is
    // no problem when it passes.
    EXPECT_TRUE(recentLoadErrors().empty()) << recentLoadErrors()[0].text();
    Animator* one = engine.findObject("One")->getComponent<Animator>();
    Animator* two = engine.findObject("Two")->getComponent<Animator>();
    ASSERT_TRUE(one && two && one->controller);
    // Both read the one shared asset.
    EXPECT_EQ(one->controller, two->controller);
    const AnimatorOverrideController& set = *one->controller;
    // One names no slot in the scene and ends up on ai_1, the first in the controller.
    EXPECT_EQ(set.clipFor("ai_1"), one->currentClip());
    EXPECT_FLOAT_EQ(set.clip("ai_1")->frameRate, 24);
    EXPECT_FLOAT_EQ(set.clip("ai_2")->frameRate, 60);
    // clipFor answers null for an unknown slot, while clip answers an empty clip with frame rate
    // 0, so its result can be dereferenced without a check.
    EXPECT_EQ(set.clipFor("ai_3"), nullptr);
    EXPECT_FLOAT_EQ(set.clip("ai_3")->frameRate, 0);

    frames(30);
    // After 0.5 s, One is a quarter through its 2 s clip, 8 * 0.25 = 2, and Two is halfway through
    // its 1 s clip, 5 * 0.5 = 2.5. The differing frame rates of 24 and 60 do not change the pace.
    expectNear(engine.findObject("One")->transform().find("Body")->localPosition(), {0, 0, 2}, 1e-3f);
    expectNear(engine.findObject("Two")->transform().find("Body")->localPosition(), {2.5f, 0, 0}, 1e-3f);
}

TEST_F(animData, ClipsLoadInlineOrByPathAndBadKeysAreErrorsAtTheirPlace) {
    write("clips/turn.json", R"({"frameRate": 10, "tracks": [
        {"path": "", "rotation": [[0, 0, 0, 0], [1, 0, 0, 0.7071068, 0.7071068]]}]})");
    // The inline clip's second position key has three numbers where a time and x, y, z are needed.
    // The scene still loads, and the error names that key.
    ASSERT_TRUE(loadScene(R"({"objects": [
        {"name": "ByPath", "components": [{"type": "Animator", "clip": "clips/turn.json", "loop": true}]},
        {"name": "Inline", "components": [{"type": "Animator", "clip": {"type": "AnimationClip",
            "tracks": [{"path": "", "position": [[0, 0, 0, 0], [1, 2, 0]], "scale": [[0, 1, 1, 1], [1, 3, 3, 3]]}]}}]}]})"));
    auto errs = recentLoadErrors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].file, "scenes/test.json");
    EXPECT_EQ(errs[0].jsonPath, "$.objects[1].components[0].clip.tracks[0].position[1]");

    frames(30);
    // The last key is a quarter turn about z as x, y, z, w, so half a second in gives 45 degrees.
    EXPECT_NEAR(engine.findObject("ByPath")->transform().localEulerAngles().z, 45, 0.1f);
    SceneObject* in = engine.findObject("Inline");
    // The scale track next to the bad key still plays: halfway from 1 to 3 is 2.
    expectNear(in->transform().localScale(), {2, 2, 2}, 1e-3f);
    EXPECT_TRUE(engine.findObject("ByPath")->getComponent<Animator>()->loop);
}

}  // namespace
}  // namespace rut
