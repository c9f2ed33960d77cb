/*
 * Checks the game's screens by reading pixels from the PNGs it writes. shoot() starts the binary
 * as a child process and loads its picture, while layoutAt() and screenPointAt() play a headless
 * game in the test's own process to learn where things stand. The two runs share nothing but their
 * inputs, so preferences, script and frame number have to agree, and each keeps its saved data in
 * a folder of its own. The tests then count pixels of a given colour inside the measured areas;
 * the last two look at the trace and the console output instead.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "RenderFixture.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "app/Script.h"
#include "platform/fx/Camera.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

// The real binary draws the game's screens under Xvfb; an in-process headless run of the same
// options and script says where its UI objects are at that frame.
namespace {

namespace fs = std::filesystem;

// Whole screen pixels, with (x0, y0) taken from the rectangle's top left and (x1, y1) from its
// bottom right. The zeros mean nothing while found is false.
struct Box {
    bool found = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    rut::Color color;  // the object's own image colour, if it has one
};

class GameScreenshotTest : public VirtualDisplayTest {
protected:
    void SetUp() override {
        VirtualDisplayTest::SetUp();
        // The base may skip or fail the test, and then dir stays empty, which tells TearDown that
        // there is nothing to remove.
        if (IsSkipped() || HasFatalFailure()) return;
        dir =
            fs::path(::testing::TempDir()) /
            ("ruttrack-shot-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        // A process id can come round again, so a folder left by an earlier run is cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Runs a shell command; its output (both streams, when it says 2>&1) into `out`. True when it
    // ran and exited 0.
    static bool run(const std::string& cmd, std::string& out) {
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return false;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // pclose() returns a wait status, not the exit code. A program ended by a signal has no
        // exit code and counts as failed.
        const int status = pclose(p);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Runs ruttrack with a screenshot of frame `frame`; returns the picture.
    rut::Bitmap shoot(const std::string& args, long long frame, const std::string& script) {
        // The picture's data folder, "shot", is separate from the probe's. It stays between calls
        // in one test, so progress saved by one run is there for the next unless the test deletes
        // it.
        std::string cmd = std::string(RUT_BINARY_DIR) + "/src/app/ruttrack --data-dir " +
                          (dir / "shot").string() + " --screenshot " + (dir / "shot.png").string() +
                          " --at-frame " + std::to_string(frame) + " " + args;
        if (!script.empty()) {
            // The stream is a temporary, closed at the end of this statement, so the script is
            // complete on disk before the program starts.
            std::ofstream(dir / "script.json") << script;
            cmd += " --script " + (dir / "script.json").string();
        }
        cmd += " 2>&1";
        std::string out;
        // This function returns a value, so it can't use ASSERT. A failed run is recorded here and
        // the test goes on, which is why the callers look at the picture's size or emptiness
        // before they read pixels.
        EXPECT_TRUE(run(cmd, out)) << cmd << "\n" << out;
        rut::Bitmap b;
        std::string why;
        EXPECT_TRUE(rut::loadBitmap((dir / "shot.png").string(), b, why)) << why << "\n" << out;
        return b;
    }

    // Plays the same frames headless in this process and measures the named objects.
    std::map<std::string, Box> layoutAt(const std::vector<PrefArg>& prefs, long long frames,
                                        const std::string& script, const std::vector<std::string>& names) {
        // prefs must say the same as the --pref arguments given to shoot(), or the two runs show
        // different screens.
        Options o;
        o.headless = true;
        o.dataDir = (dir / "probe").string();
        o.prefs = prefs;
        std::vector<ScriptAction> actions;
        std::string error;
        if (!script.empty()) {
            EXPECT_TRUE(parseScript(script, o.fps, actions, error)) << error;
        }
        GameApp app(o);
        std::map<std::string, Box> out;
        if (!app.start(error)) {
            ADD_FAILURE() << error;
            return out;
        }
        ScriptRunner runner(std::move(actions));
        // Frames count from 1, and a frame's script actions are applied before it runs.
        for (long long f = 1; f <= frames; ++f) {
            runner.apply(f);
            app.engine().frame(1.0 / o.fps);
        }
        app.engine().forEachObject([&](rut::SceneObject& obj) {
            for (const std::string& n : names) {
                // The first visible object of a name is measured; hidden ones and later namesakes
                // are passed over. A name that matches nothing gets no entry, and the caller's
                // at[name] then creates one with found false.
                if (obj.name != n || out[n].found || !rut::UISystem::isVisibleUI(obj)) continue;
                const rut::Rect r = obj.getComponent<rut::RectTransform>()->worldRect();
                const rut::Canvas* c = rut::canvasOf(obj);
                // World rectangles start at their lower edge with y upwards, so the top left
                // corner is at r.y + r.height.
                const rut::Vector2 tl = c->toScreen({r.x, r.y + r.height}),
                                   br = c->toScreen({r.x + r.width, r.y});
                Box& b = out[n];
                b = {true, static_cast<int>(tl.x), static_cast<int>(tl.y), static_cast<int>(br.x),
                     static_cast<int>(br.y)};
                // The drawn colour is the image's tint times the sprite's own colour, so the
                // pixels are compared with the product.
                if (auto* img = obj.getComponent<rut::Image>()) b.color = img->color * img->sprite.color;
            }
        });
        app.engine().quit();
        return out;
    }

    // Packs red, green and blue into one number and leaves alpha out, so pixels that differ in
    // alpha alone count as one colour.
    static size_t distinctColours(const rut::Bitmap& b) {
        std::set<uint32_t> c;
        for (size_t i = 0; i < b.rgba.size(); i += 4)
            c.insert(uint32_t(b.rgba[i]) | uint32_t(b.rgba[i + 1]) << 8 | uint32_t(b.rgba[i + 2]) << 16);
        return c.size();
    }
    // Near white rather than pure white. The fully covered pixels of a label pass, while its
    // blended edges may not.
    static int whiteIn(const rut::Bitmap& b, const Box& box) {
        return countPixels(b, box.x0, box.y0, box.x1, box.y1,
                           [](const uint8_t* p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; });
    }

    fs::path dir;
};

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128 and 1.0 gives 255. There is no clamp, so
// v has to lie in 0 to 1.
int byte(float v) { return static_cast<int>(v * 255.0f + 0.5f); }

}  // namespace

TEST_F(GameScreenshotTest, HomeScreenShowsThePlayButtonInItsColour) {
    const std::vector<PrefArg> prefs = {{"isMenuBtClicked", PrefArg::Kind::Int, 1, 0, ""}};
    auto at = layoutAt(prefs, 10, "", {"PlayButton", "PlayButtonLabel"});
    ASSERT_TRUE(at["PlayButton"].found);
    const rut::Bitmap shot = shoot("--pref isMenuBtClicked=int:1", 10, "");
    // The boxes measured headless are used directly as pixel coordinates, so the picture's size is
    // pinned down before any pixel is read.
    ASSERT_EQ(shot.width, 540);
    ASSERT_EQ(shot.height, 960);
    EXPECT_GT(distinctColours(shot), 20u);

    const Box& play = at["PlayButton"];
    const rut::Color c = play.color;
    // Clear of the label: a strip down the button's left end.
    const int x = play.x0 + (play.x1 - play.x0) / 12, y = (play.y0 + play.y1) / 2;
    const uint8_t* px = shot.pixel(x, y);
    EXPECT_TRUE(near(px, byte(c.r), byte(c.g), byte(c.b), 2))
        << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
    EXPECT_GT(whiteIn(shot, at["PlayButtonLabel"]), 150) << "the PLAY label";
}

TEST_F(GameScreenshotTest, LevelInPlayShowsTheGameplayPanel) {
    const std::string script = R"([{"frame": 12, "click": "TapToStartButton"}])";
    auto at = layoutAt({}, 40, script, {"GameplayPanel", "LevelText", "SteeringWheel", "TapToStartButton"});
    ASSERT_TRUE(at["GameplayPanel"].found);
    // The start button must be gone 28 frames after the click. If it is still there, the script
    // missed it and the checks below would judge the wrong screen.
    EXPECT_FALSE(at["TapToStartButton"].found) << "the run did not start";
    const rut::Bitmap shot = shoot("", 40, script);
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(distinctColours(shot), 20u);
    // What the screen shows depends on whether the wheel is visible; without it, the level's title
    // is checked in its place.
    if (at["SteeringWheel"].found) {
        const Box& w = at["SteeringWheel"];
        // Drawn over whatever is behind it: the wheel's rim, spokes and hub, a good part of its square,
        // differ from the pixel beside it.
        const uint8_t* b = shot.pixel(std::max(0, w.x0 - 6), (w.y0 + w.y1) / 2);
        // The pixel beside the wheel, six to the left at half height, stands for the background.
        // On a wheel 120 pixels square, more than 3600 of the 14400 pixels must differ from it.
        const int changed = countPixels(shot, w.x0, w.y0, w.x1, w.y1,
                                        [&](const uint8_t* p) { return !near(p, b[0], b[1], b[2], 6); });
        EXPECT_GT(changed, (w.x1 - w.x0) * (w.y1 - w.y0) / 4) << "the steering wheel";
    } else {
        EXPECT_GT(whiteIn(shot, at["LevelText"]), 150) << "the level's title";
    }
}

namespace {

// Where a world object stands on the screen at a frame of a headless run of the same script.
rut::Vector3 screenPointAt(const fs::path& dir, long long frames, const std::string& script,
                           const std::string& name) {
    Options o;
    o.headless = true;
    // A data folder apart from those of layoutAt() and shoot(), so nothing saved there changes
    // where the object stands.
    o.dataDir = (dir / "probe-world").string();
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_TRUE(parseScript(script, o.fps, actions, error)) << error;
    GameApp app(o);
    // Stays at -1 when the game does not start, or when the camera or an active object of that
    // name is missing. The caller's check for a positive z catches all of these.
    rut::Vector3 out{-1, -1, -1};
    if (!app.start(error)) {
        ADD_FAILURE() << error;
        return out;
    }
    ScriptRunner runner(std::move(actions));
    for (long long f = 1; f <= frames; ++f) {
        runner.apply(f);
        app.engine().frame(1.0 / o.fps);
    }
    // Camera and object are looked up after the last frame, so the point belongs to the frame in
    // the picture.
    const rut::Camera* cam = rut::Camera::main();
    rut::SceneObject* obj = app.engine().findObject(name);
    if (cam && obj && obj->activeInHierarchy()) out = cam->worldToScreenPoint(obj->transform().position());
    app.engine().quit();
    return out;
}

}  // namespace

TEST_F(GameScreenshotTest, TheSteeringWheelIsRoundAndTheLabelsKeepClearOfTheirButtonsEdges) {
    const std::string script = R"([{"frame": 12, "click": "TapToStartButton"}])";
    const std::vector<std::string> buttons = {"HomeButton", "ResetButton", "GearButton"};
    std::vector<std::string> names = buttons;
    names.push_back("SteeringWheel");
    auto at = layoutAt({}, 40, script, names);
    const rut::Bitmap shot = shoot("", 40, script);
    ASSERT_FALSE(shot.empty());

    const Box& w = at["SteeringWheel"];
    ASSERT_TRUE(w.found);
    // The radius comes from the width alone. A wheel squashed in height would then miss the sample
    // points near its top and bottom.
    const float cx = (w.x0 + w.x1) * 0.5f, cy = (w.y0 + w.y1) * 0.5f, r = (w.x1 - w.x0) * 0.5f;
    // Dark, with its channels close together: (60, 62, 70) passes, while the dark green (20, 90,
    // 30) fails because its channels are 70 apart.
    const auto rimGrey = [](const uint8_t* p) {
        return std::max({p[0], p[1], p[2]}) < 120 &&
               std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 24;
    };
    // Round: the rim's grey all the way round, and the box's corners outside it show the world.
    int onRim = 0, inCorners = 0;
    // Twenty-four points, 15 degrees apart, on a circle at 0.86 of the radius, where the rim is
    // drawn.
    for (int k = 0; k < 24; ++k) {
        const float a = static_cast<float>(k) * 3.14159265f / 12.0f;
        onRim += rimGrey(shot.pixel(static_cast<int>(cx + std::cos(a) * r * 0.86f),
                                    static_cast<int>(cy + std::sin(a) * r * 0.86f)));
    }
    // Each point is 0.9 of the radius out on both axes, about 1.27 radii from the centre. It lies
    // outside a round wheel but inside its square.
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
        inCorners +=
            rimGrey(shot.pixel(static_cast<int>(cx + dx * r * 0.9f), static_cast<int>(cy + dy * r * 0.9f)));
    // Two of the 24 points may miss, for instance where something else is drawn on the rim.
    EXPECT_GE(onRim, 22);
    EXPECT_EQ(inCorners, 0);

    // Labels: white text inside each button, none within a few pixels of its edge.
    const auto white = [](const uint8_t* p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; };
    for (const std::string& b : buttons) {
        const Box& box = at[b];
        ASSERT_TRUE(box.found) << b;
        const int m = 5;
        EXPECT_GT(countPixels(shot, box.x0, box.y0, box.x1, box.y1, white), 40) << b << ": no label";
        // Four strips, each five pixels deep, along the button's sides. They overlap in the
        // corners, where a pixel counts twice, which doesn't matter because the sum has to be
        // zero.
        const int edge = countPixels(shot, box.x0, box.y0, box.x1, box.y0 + m, white) +
                         countPixels(shot, box.x0, box.y1 - m, box.x1, box.y1, white) +
                         countPixels(shot, box.x0, box.y0, box.x0 + m, box.y1, white) +
                         countPixels(shot, box.x1 - m, box.y0, box.x1, box.y1, white);
        EXPECT_EQ(edge, 0) << b << ": the label touches the edge";
    }
}

TEST_F(GameScreenshotTest, TheRivalsTagShowsItsDrawnName) {
    const std::string script = R"([{"frame": 12, "click": "TapToStartButton"}])";
    const rut::Vector3 p = screenPointAt(dir, 40, script, "AiName");
    // Stops the test when the tag is behind the camera or was not found, since x and y say nothing
    // then.
    ASSERT_GT(p.z, 0) << "the rival's name is not in view";
    const rut::Bitmap shot = shoot("", 40, script);
    ASSERT_FALSE(shot.empty());
    const auto white = [](const uint8_t* px) { return px[0] > 225 && px[1] > 225 && px[2] > 225; };
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    // Looks 70 pixels to each side and 25 up and down round the projected point, as the tag's
    // drawn size on the screen is not measured.
    EXPECT_GT(countPixels(shot, x - 70, y - 25, x + 70, y + 25, white), 25) << "at " << x << "," << y;
}

// The garage's tiles are the pictures tools/make_tiles draws of each model: above the name label a
// tile holds many colours, its backdrop, and a good patch of the car's body or the wheel's tyre.
TEST_F(GameScreenshotTest, TheGaragesTilesArePicturesOfTheirModels) {
    // The same two values are repeated as --pref arguments in the shoot() call below; change them
    // together.
    const std::vector<PrefArg> prefs = {{"isMenuBtClicked", PrefArg::Kind::Int, 1, 0, ""},
                                        {"money", PrefArg::Kind::Int, 1500, 0, ""}};
    const auto red = [](const uint8_t* p) { return p[0] > 150 && p[1] < 110 && p[2] < 90; };
    // Green has to lead both other channels by more than 25: (60, 120, 50) passes, while a light
    // grey such as (200, 210, 200) does not.
    const auto green = [](const uint8_t* p) { return p[1] > p[0] + 25 && p[1] > p[2] + 25; };
    const auto rubber = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) < 80; };
    // Each row names the button to click, the tile to look at and a test for the colour of its
    // model.
    const struct {
        const char* opens;
        const char* tile;
        std::function<bool(const uint8_t*)> model;
    } cases[] = {
        {"MarketButton", "MarketCar0", red},    // Rutter, red
        {"MarketButton", "MarketCar1", green},  // Bogstomper, green
        {"WheelShopButton", "Wheel0", rubber},  // the stock wheel's tyre
        {"WheelShopButton", "Wheel5", rubber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        // The pieces join to a script such as [{"frame": 20, "click": "MarketButton"}], which
        // leaves the opened panel 20 frames before the picture.
        const std::string script = std::string(R"([{"frame": 20, "click": ")") + c.opens + "\"}]";
        auto at = layoutAt(prefs, 40, script, {c.tile});
        ASSERT_TRUE(at[c.tile].found);
        const rut::Bitmap shot = shoot("--pref isMenuBtClicked=int:1 --pref money=int:1500", 40, script);
        ASSERT_FALSE(shot.empty());
        const Box& b = at[c.tile];
        // Inside the highlight's frame round a picked tile.
        const int x0 = std::min(b.x0, b.x1) + 8, x1 = std::max(b.x0, b.x1) - 8;
        // Takes 55 percent of the tile's height, starting eight pixels in, to stay above the name
        // label. A tile 200 pixels high is read from 8 to 118.
        const int y0 = std::min(b.y0, b.y1) + 8, y1 = y0 + (std::abs(b.y1 - b.y0) * 55) / 100;
        const int area = (x1 - x0) * (y1 - y0);
        // The limits below are fractions of this area, so a sliver of a tile would make them
        // meaningless. At 1000 pixels the model's share would be just 40.
        ASSERT_GT(area, 1000);
        std::set<uint32_t> colours;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = shot.pixel(x, y);
                // Drops the two lowest bits of each channel, so 200 and 203 count as one. Sixty
                // colours then need real shading, not just tiny differences.
                colours.insert(uint32_t(p[0] >> 2) | uint32_t(p[1] >> 2) << 8 | uint32_t(p[2] >> 2) << 16);
            }
        EXPECT_GT(colours.size(), 60u) << "a flat swatch";
        // The corner of the measured area stands for the backdrop, as the model is expected nearer
        // the middle.
        const uint8_t* corner = shot.pixel(x0, y0);
        const int backdrop = countPixels(shot, x0, y0, x1, y1, [&](const uint8_t* p) {
            return near(p, corner[0], corner[1], corner[2], 14);
        });
        EXPECT_GT(backdrop, area / 5) << "no backdrop round the model";
        // If the backdrop itself passed the model's colour test, the count below would succeed on
        // a tile with no car or wheel in it.
        EXPECT_FALSE(c.model(corner)) << "the backdrop has the model's colour";
        EXPECT_GT(countPixels(shot, x0, y0, x1, y1, c.model), area / 25) << "the model does not show";
    }
}

// Level 4's pits beside the road: walls, a floor and stones, no flat dark plate. At this frame of the
// autopilot's drive the pit on the left fills the left of the screen from the top bar to the wheel.
TEST_F(GameScreenshotTest, ThePitBesideTheRoadIsNotOneDarkColour) {
    // There is no headless probe here. The rectangle below is in fixed pixels and fits this frame
    // of this drive, so a change to the autopilot, the level or the camera can call for new
    // numbers.
    const rut::Bitmap shot = shoot("--autopilot --pref scene=int:3 --pref gamelevel=int:4", 1320, "");
    ASSERT_EQ(shot.width, 540);
    const int x0 = 0, x1 = 130, y0 = 220, y1 = 660;
    double sum = 0, sq = 0;
    int dark = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = shot.pixel(x, y);
            // The weights add up to 1, so the brightness l runs from 0 to 255 like the channels.
            const double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
            sum += l, sq += l * l, dark += l < 40;
        }
    // The spread is the standard deviation, the root of the mean square less the squared mean.
    // Half the pixels at 30 and half at 50 give a mean of 40 and sqrt(1700 - 1600) = 10, just too
    // little to pass.
    const double n = double(x1 - x0) * (y1 - y0), mean = sum / n, spread = std::sqrt(sq / n - mean * mean);
    // The area holds 130 x 440 = 57200 pixels, of which fewer than about 19070 may be darker than
    // 40.
    EXPECT_LT(dark, n / 3) << "mostly dark; mean " << mean;
    EXPECT_GT(spread, 10) << "one colour; mean " << mean;
}

TEST_F(GameScreenshotTest, DebugKeysActInAWindowOnlyWhenAskedFor) {
    // P wins at once where the debug keys act; a window's player has them only with --debug-keys.
    const std::string script = R"([{"frame": 12, "click": "TapToStartButton"}, {"frame": 30, "key": "P"}])";
    struct Case {
        const char* args;
        bool wins;
    };
    // Both ways are needed: the first shows that P does nothing by default, the second that the
    // same script does win once the keys are allowed.
    for (const Case c : {Case{"", false}, Case{"--debug-keys", true}}) {
        SCOPED_TRACE(c.args);
        // Removes the saved data, so the second run starts from the same state as the first.
        fs::remove_all(dir / "shot");
        const std::string trace = (dir / "trace.jsonl").string();
        // P falls at frame 30 and the run goes on to 120, which gives the win panel 90 frames to
        // appear in the trace.
        ASSERT_FALSE(shoot(std::string(c.args) + " --trace " + trace, 120, script).empty());
        std::ifstream in(trace);
        bool won = false;
        for (std::string line; std::getline(in, line);)
            won = won || line.find("\"WinPanel\"") != std::string::npos;
        EXPECT_EQ(won, c.wins);
    }
}

TEST_F(GameScreenshotTest, AWindowWithoutASoundCardSaysSoOnceAndPlaysOnSilent) {
    // The card opens while the game starts; where there is none, one line says so and play goes on.
    struct Case {
        const char* driver;
        int lines;
    };
    // The first name matches no SDL audio driver, so opening the sound fails on every machine. The
    // dummy driver opens without a card, so the notice must not appear.
    for (const Case c : {Case{"no-such-driver", 1}, Case{"dummy", 0}}) {
        SCOPED_TRACE(c.driver);
        const std::string trace = (dir / "play.jsonl").string();
        // Built by hand instead of through shoot(), because the driver's name has to stand before
        // the program as an environment variable and no picture is wanted.
        const std::string cmd = std::string("SDL_AUDIODRIVER=") + c.driver + " " + RUT_BINARY_DIR +
                                "/src/app/ruttrack --data-dir " + (dir / "play").string() +
                                " --frames 40 --trace " + trace + " 2>&1";
        std::string out;
        EXPECT_TRUE(run(cmd, out)) << out;
        int lines = 0;
        // Counts every occurrence, so a notice repeated on each frame would give about 40 instead
        // of 1.
        for (size_t at = out.find("No sound"); at != std::string::npos; at = out.find("No sound", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.lines) << out;
        std::ifstream in(trace);
        int frames = 0;
        for (std::string line; std::getline(in, line);) ++frames;
        // The exit code alone would not show that the game went on playing; the trace has to hold
        // a line for each of the 40 frames.
        EXPECT_GE(frames, 40) << "every frame drawn and traced";
    }
}
