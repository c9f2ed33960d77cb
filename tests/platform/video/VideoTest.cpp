// Clip decoding and the video player: what a good clip gives, how bad clips are refused on the
// worker, frames following game time with and without pictures.
#include <gtest/gtest.h>

#include <iterator>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "../scene/SceneFixture.h"
#include "platform/data/Assets.h"
#include "platform/video/ClipDecoder.h"
#include "platform/video/VideoPlayer.h"

namespace rut::test {
namespace {

namespace fs = std::filesystem;

// A clip of the game's own assets: 30 frames a second.
const std::string kClip = "videos/MudRun.webm";

// Gives the full path for direct file access; VideoPlayer takes the path relative to the assets
// folder instead.
fs::path assetFile(const std::string& p) { return fs::path(RUT_ASSETS_DIR) / p; }

// A folder of its own with broken copies of a good clip.
class BadClips : public testing::Test {
protected:
    BadClips() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("rut_video_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ifstream in(assetFile(kClip), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~BadClips() override {
        std::error_code ec;
        // The error_code form does not throw when the removal fails; an exception leaving a
        // destructor would end the whole test program.
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    fs::path dir;
    std::string good;
};

TEST(ClipDecoder, GoodClipGivesEveryFrameBoundedAndLoops) {
    ClipLimits limits;
    limits.maxShownSide = 128;
    ClipDecoder d(limits);
    ClipInfo info;
    std::string why;
    ASSERT_TRUE(d.open(assetFile(kClip).string(), info, why)) << why;
    EXPECT_NEAR(info.frameRate, 30.0, 0.01);
    EXPECT_GT(info.frameCount, 10);
    EXPECT_NEAR(info.duration, static_cast<double>(info.frameCount) / info.frameRate, 1e-9);

    // Two passes show that rewind brings the decoder back to index 0 with the same number of
    // frames. The decoder's next returns false at the end and on failure alike, so ended is what
    // proves that a pass ran out normally.
    for (int pass = 0; pass < 2; ++pass) {
        int64_t n = 0;
        DecodedFrame f;
        bool ended = false;
        while (d.next(f, true, ended, why)) {
            EXPECT_EQ(f.index, n);
            EXPECT_LE(std::max(f.width, f.height), 128);
            EXPECT_EQ(f.rgba.size(), static_cast<size_t>(f.width) * f.height * 4);
            ++n;
        }
        EXPECT_TRUE(ended) << why;
        EXPECT_EQ(n, info.frameCount);
        ASSERT_TRUE(d.rewind(why)) << why;
    }
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(BadClips, EachIsRefusedWithItsReason) {
    std::mt19937 rng(7);
    std::string noise(20000, '\0');
    for (auto& c : noise) c = static_cast<char>(rng());
    struct Case {
        const char* name;
        std::string file;
        const char* reason;
        int maxStoredSide = 4096;
    };
    // Cases without a fourth value keep the 4096 bound. The cut clip holds the first two fifths of
    // the good one, so 1000 bytes would become 400. The last case is the good clip itself, refused
    // because the bound is lowered to 200.
    const Case cases[] = {
        {"missing", (dir / "nothing.webm").string(), "missing file"},
        {"empty", write("empty.webm", ""), "not a video"},
        {"random bytes", write("noise.webm", noise), "not a video"},
        {"a text file", write("list.webm", "{\"list\": []}\n"), "not a video"},
        {"a PNG renamed", write("still.webm", readAll(std::string(RUT_ASSETS_DIR) + "/flags/ar.png")),
         "not a video (an image)"},
        {"cut short", write("cut.webm", good.substr(0, good.size() * 2 / 5)), "truncated"},
        {"picture over the bound", assetFile(kClip).string(), "frames too large", 200},
    };
    for (const Case& c : cases) {
        ClipLimits limits;
        limits.maxStoredSide = c.maxStoredSide;
        ClipDecoder d(limits);
        ClipInfo info;
        std::string why;
        EXPECT_FALSE(d.open(c.file, info, why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
}

// Image and VideoPlayer share one object, and decoded pictures show up in the image's liveTexture.
// What the player reports is collected in errors, so that tests can count the reports.
class VideoPlayerTest : public EngineTest {
protected:
    VideoPlayerTest() {
        Assets::setRoot(RUT_ASSETS_DIR);
        SceneObject& o = SceneObject::create("Screen");
        image = &o.addComponent<Image>();
        player = &o.addComponent<VideoPlayer>();
        player->errorReceived.add([this](VideoPlayer&, const std::string& why) { errors.push_back(why); });
    }
    // Both switches are static and would carry over into the next test, so they are set back here.
    ~VideoPlayerTest() override {
        VideoPlayer::setDecodeFrames(false);
        VideoPlayer::setWaitForWorker(true);
    }
    Image* image = nullptr;
    VideoPlayer* player = nullptr;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, HeadlessFrameNumberFollowsGameTimeAndLoops) {
    player->clip = VideoClip{kClip};
    player->play();
    frames(1);
    ASSERT_TRUE(player->isPrepared());
    const int64_t count = player->info().frameCount;
    // The frame just run already counted towards playback, so the start lies one frame back.
    const double startedAt = engine.time().time - kFrame;
    for (int i = 0; i < 200; ++i) {
        frames(1);
        const double t = engine.time().time - startedAt;
        // Time becomes a frame number at 30 a second, wrapped at the clip's end: t = 0.5 gives 15,
        // and in a clip of 12 frames that would be 15 % 12 = 3. The 1e-6 keeps a rounded
        // 14.9999999 from falling to 14.
        EXPECT_EQ(player->frame(), static_cast<int64_t>(std::floor(t * 30 + 1e-6)) % count) << "frame " << i;
    }
    EXPECT_FALSE(player->texture()) << "nothing is decoded headless";
    EXPECT_TRUE(errors.empty());

    // A paused game holds the picture.
    const int64_t held = player->frame();
    engine.time().timeScale = 0;
    frames(10);
    EXPECT_EQ(player->frame(), held);
}

TEST_F(VideoPlayerTest, DecodedFramesReachTheImageBoundedAndStopClearsThem) {
    VideoPlayer::setDecodeFrames(true);
    player->clip = VideoClip{kClip};
    player->maxFrameSize = 96;
    player->play();
    uint64_t lastVersion = 0;
    for (int i = 0; i < 90; ++i) {
        frames(1);
        ASSERT_TRUE(image->liveTexture) << "frame " << i;
        EXPECT_LE(std::max(image->liveTexture->width, image->liveTexture->height), 96);
        // The version may repeat when no new picture is due, but it must not go back, not even
        // when the clip loops.
        EXPECT_GE(image->liveTexture->version, lastVersion);
        lastVersion = image->liveTexture->version;
    }
    EXPECT_GT(lastVersion, 40u) << "pictures kept coming as the clip looped";
    player->stop();
    EXPECT_FALSE(image->liveTexture);
    EXPECT_EQ(player->frame(), -1);
    player->play();
    frames(1);
    EXPECT_EQ(player->frame(), 0) << "a restart begins at the first frame";
}

TEST_F(VideoPlayerTest, ABadClipIsReportedOnceAndStops) {
    // These are a missing file, a file that is no clip, and a path that leaves the assets folder.
    for (const char* clip : {"videos/none-such.webm", "scenes/build.json", "../outside.webm"}) {
        errors.clear();
        player->clip = VideoClip{clip};
        player->play();
        // More than one frame is run so that a repeated report would show up in the count.
        frames(3);
        EXPECT_EQ(errors.size(), 1u) << clip;
        EXPECT_FALSE(player->isPlaying()) << clip;
        EXPECT_EQ(player->frame(), -1) << clip;
    }
}

TEST_F(VideoPlayerTest, AnotherClipAfterAnErrorPlays) {
    player->clip = VideoClip{"videos/none-such.webm"};
    // This listener joins the fixture's own and acts from inside the player's error report, so the
    // player must accept a new clip and a play() while it is still reporting. The single error
    // counted below is the first clip's.
    player->errorReceived.add(
        [](VideoPlayer& p, const std::string&) { p.setClip(VideoClip{kClip}), p.play(); });
    player->play();
    frames(5);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_GE(player->frame(), 1);
}

}  // namespace
}  // namespace rut::test
