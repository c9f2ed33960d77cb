// Every screen at every window shape, through the real binary and the trace's rectangles: a script
// walks the home screen, the market, the wheel shop, the upgrades, the league board, the settings,
// tap to start, play, the pause, the win panel, the test ad and the fail panel; at each stop every
// visible control lies inside the window's safe area, no two tappable controls overlap (a control
// and its own parts aside), none lies under the banner and no text runs past its box.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The stops of the walk, each a frame where the screen has settled (the trace has every fifth).
struct Stop {
    const char* screen;
    int frame;
    const char* mustShow;  // a control the stop is about, so a walk gone astray fails loudly
};
// Each frame falls after the action that opens its screen and before the action that leaves it:
// the market opens at 300, is looked at in 325 and is left at 330. Moving a step in the walk means
// checking the stop beside it. The frames must stay multiples of five, or the trace holds no line
// for them.
const Stop kStops[] = {{"home", 290, "PlayButton"},
                       {"market", 325, "MenuButton"},
                       {"wheel shop", 365, "WheelShopCloseButton"},
                       {"upgrades", 380, "UpgradeFuelButton"},
                       {"league", 415, "LeagueCloseButton"},
                       {"settings", 455, "SettingsCloseButton"},
                       {"tap to start", 550, "TapToStartButton"},
                       {"play", 600, "SteeringWheel"},
                       {"pause", 625, "ResumeButton"},
                       {"win", 720, "ContinueButton"},
                       {"test ad", 800, "TestAdCloseButton"},
                       {"fail", 1400, "ClaimButton"}};

// The upgrades have no step of their own: their stop at 380 lies between closing the wheel shop at
// 370 and opening the league board at 390. The multiplier tap at 730 starts the test ad, seen at
// 800, and by 1200 the next level waits for its tap, which the reset at 1210 then turns into the
// fail panel.
const char* kWalk = R"([
    {"frame": 300, "click": "MarketButton"},
    {"frame": 330, "click": "MenuButton"},
    {"frame": 340, "click": "WheelShopButton"},
    {"frame": 370, "click": "WheelShopCloseButton"},
    {"frame": 390, "click": "LeagueButton"},
    {"frame": 420, "click": "LeagueCloseButton"},
    {"frame": 430, "click": "SettingsButton"},
    {"frame": 460, "click": "SettingsCloseButton"},
    {"frame": 470, "click": "PlayButton"},
    {"frame": 560, "click": "TapToStartButton"},
    {"frame": 565, "pointerDown": "SteeringWheel"},
    {"frame": 605, "pointerUp": "SteeringWheel"},
    {"frame": 610, "click": "PauseButton"},
    {"frame": 626, "click": "ResumeButton"},
    {"frame": 630, "key": "P"},
    {"frame": 730, "click": "MultiplierButton"},
    {"frame": 1200, "click": "TapToStartButton"},
    {"frame": 1210, "click": "ResetButton"},
    {"frame": 1410, "quit": true}
])";

// The name labels the case and its directory, while the args go onto the game's command line as
// they stand. That is how two shapes of equal size can differ by their safe area alone.
struct Shape {
    const char* name;
    const char* args;
};

struct Box {
    double x, y, w, h;
};
// Takes the trace's order of x, y, width, height; a member that is not a number makes get throw,
// which fails the test.
Box boxOf(const json& r) {
    return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
}
// Half a pixel of rounding either way is no overlap.
bool overlap(const Box& a, const Box& b) {
    // If a ends at x = 100 and b starts at 99.6, then 99.6 < 99.5 is false and they count as
    // apart. If b starts at 99, the half pixel is exceeded and the other three comparisons decide.
    return a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5;
}

class ScreenShapes : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        std::string name;
        // Spaces and brackets in a shape's name would split the unquoted command line, so only
        // letters and digits are kept: "540x1260 (21 by 9)" becomes "540x126021by9". The cast is
        // needed because isalnum is undefined for a negative char.
        for (const char* c = GetParam().name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        // The process id keeps test processes running side by side apart, and the name does the
        // same for shapes within one process.
        dir = fs::path(::testing::TempDir()) / ("ruttrack-shape-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(ScreenShapes, EveryScreenFitsWholeWithNothingOverlappingOrUnderTheBanner) {
    std::ofstream(dir / "walk.json") << kWalk;
    // The isMenuBtClicked preference makes the game open on the home screen, where the walk
    // begins; with 0 it goes straight to the level.
    const e2etest::RunResult r = e2etest::runGame(
        "--headless --data-dir " + (dir / "data").string() + " --script " + (dir / "walk.json").string() +
        " --trace " + (dir / "t.jsonl").string() + " --trace-every 5 --pref isMenuBtClicked=int:1" +
        " --pref money=int:1500 " + GetParam().args);
    ASSERT_EQ(r.code, 0) << r.out;
    // A step that missed its control would leave the walk on another screen, so the output is
    // searched before any layout is judged.
    EXPECT_EQ(r.out.find("skipped"), std::string::npos) << "every step of the walk found its control\n"
                                                        << r.out;
    // Keyed by frame so that a stop can be looked up directly. If two lines carry the same frame,
    // the later one replaces the earlier.
    std::map<int, json> lines;
    std::ifstream in(dir / "t.jsonl");
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line);
        const int frame = j["frame"].get<int>();
        lines[frame] = std::move(j);
    }
    for (const Stop& stop : kStops) {
        SCOPED_TRACE(stop.screen);
        // ASSERT ends the whole test here, not just this stop: once the walk has gone astray the
        // later screens would only add misleading failures. The scoped trace above puts the
        // screen's name into each failure message.
        ASSERT_TRUE(lines.count(stop.frame));
        const json& l = lines[stop.frame];
        const json& ui = l["ui"];
        ASSERT_TRUE(ui.contains(stop.mustShow) && ui[stop.mustShow].contains("rect")) << stop.mustShow;
        const json& screen = l["screen"];
        const double W = screen["size"][0], H = screen["size"][1];
        // The insets come in the order top, right, bottom, left. With "96,0,64,0" on 1080x2400,
        // controls must lie between y = 96 and y = 2400 - 64 = 2336.
        const double top = screen["safeArea"][0], right = screen["safeArea"][1],
                     bottom = screen["safeArea"][2], left = screen["safeArea"][3];
        const bool banner = ui.contains("Banner") && ui["Banner"].contains("rect");
        // The empty box is only a placeholder, as the banner comparison below is skipped when no
        // banner is drawn.
        const Box bannerBox = banner ? boxOf(ui["Banner"]["rect"]) : Box{};
        std::vector<std::string> tappable;
        for (auto it = ui.begin(); it != ui.end(); ++it) {
            const json& e = it.value();
            // This comes before the filter on the next line, so text that is no control is checked
            // for overflow too.
            if (e.contains("overflow")) ADD_FAILURE() << it.key() << " runs past its box: " << e["text"];
            // What counts is that the key is present, not its value: a disabled control must still
            // lie inside the safe area, and drops out only before the banner and overlap checks.
            if (!e.contains("interactable") || !e.contains("rect")) continue;
            const Box b = boxOf(e["rect"]);
            // A control without area shows nothing and has no place to check.
            if (b.w <= 0 || b.h <= 0) continue;
            EXPECT_TRUE(b.x >= left - 0.5 && b.y >= top - 0.5 && b.x + b.w <= W - right + 0.5 &&
                        b.y + b.h <= H - bottom + 0.5)
                << it.key() << " " << e["rect"] << " leaves the safe area of " << W << "x" << H;
            if (!e["interactable"].get<bool>()) continue;
            if (banner) {
                EXPECT_FALSE(overlap(b, bannerBox)) << it.key() << " lies under the banner";
            }
            tappable.push_back(it.key());
        }
        // Starting k at i + 1 compares each pair once and keeps a control from being compared with
        // itself.
        for (size_t i = 0; i < tappable.size(); ++i)
            for (size_t k = i + 1; k < tappable.size(); ++k) {
                const json &a = ui[tappable[i]], &b = ui[tappable[k]];
                // "within" names the control that an element is part of, and either of the pair
                // may be the part. When the key is missing the value is an empty string, which
                // matches no control's name.
                if (a.value("within", "") == tappable[k] || b.value("within", "") == tappable[i]) continue;
                EXPECT_FALSE(overlap(boxOf(a["rect"]), boxOf(b["rect"])))
                    << tappable[i] << " " << a["rect"] << " overlaps " << tappable[k] << " " << b["rect"];
            }
    }
}

// The two notched shapes repeat a plain size and add insets, so a failure in them alone points to
// the safe area handling.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ScreenShapes,
    ::testing::Values(Shape{"360x640", "--size 360x640"}, Shape{"540x960", "--size 540x960"},
                      Shape{"540x1170", "--size 540x1170"}, Shape{"540x1260 (21 by 9)", "--size 540x1260"},
                      Shape{"768x1024", "--size 768x1024"}, Shape{"1080x2400", "--size 1080x2400"},
                      Shape{"1080x2400 notch and home bar", "--size 1080x2400 --safe-area 96,0,64,0"},
                      Shape{"1024x768", "--size 1024x768"}, Shape{"1280x720", "--size 1280x720"},
                      Shape{"1920x1080", "--size 1920x1080"}, Shape{"2560x1440", "--size 2560x1440"},
                      Shape{"2400x1080 notch on the side", "--size 2400x1080 --safe-area 0,96,40,96"}),
    [](const ::testing::TestParamInfo<Shape>& i) {
        std::string n;
        for (const char* c = i.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
        // GoogleTest accepts only letters, digits and underscores in these names and needs them to
        // be unique. Two shapes must therefore still differ after the other characters are
        // dropped.
        return n;
    });

}  // namespace

namespace {

// Both runs of a test share one data directory, which is what lets the second see the preferences
// stored by the first.
class ScreenSettings : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("ruttrack-screen-" + std::to_string(getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<json> run(const std::string& extra) {
        const e2etest::RunResult r = e2etest::runGame("--headless --data-dir " + (dir / "data").string() +
                                                      " --trace " + (dir / "t.jsonl").string() + " " + extra);
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns a vector. Callers check for an empty trace themselves before they take a
        // line from it.
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<json> lines;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    fs::path dir;
};

TEST_F(ScreenSettings, TheSafeAreaIsStoredAndTheBannerOwnsItsStripOnlyWhileShown) {
    auto t = run(
        "--frames 300 --trace-every 300 --size 540x1170 --safe-area 60,0,40,0 --pref isMenuBtClicked=int:1");
    ASSERT_FALSE(t.empty());
    const json& home = t.front();
    EXPECT_EQ(home["prefs"]["safeArea"], "60,0,40,0");
    EXPECT_EQ(home["screen"]["safeArea"], json::parse("[60.0, 0.0, 40.0, 0.0]"));
    ASSERT_TRUE(home["services"]["adTypes"]["banner"]["displayed"].get<bool>());
    ASSERT_TRUE(home["screen"].contains("strip"));
    const double strip = home["screen"]["strip"]["height"];
    EXPECT_EQ(home["screen"]["strip"]["side"], "bottom");
    // The banner sits on the safe area's bottom edge, and the screen lays out above it.
    const json& banner = home["ui"]["Banner"]["rect"];
    // The lower edge is expected at 1170 - 40 = 1130, the window's height less the bottom inset.
    EXPECT_NEAR(banner[1].get<double>() + banner[3].get<double>(), 1170 - 40, 0.2);
    EXPECT_NEAR(banner[3].get<double>(), strip, 0.2);
    // The content height loses both insets and the strip: 1170 - 60 - 40 = 1070, less the banner's
    // height.
    EXPECT_NEAR(home["screen"]["content"][3].get<double>(), 1170 - 60 - 40 - strip, 0.2);

    // The next run keeps the insets; in play, where the banner hides, its strip goes back to the screen.
    t = run(R"(--frames 400 --trace-every 400 --size 540x1170 --pref isMenuBtClicked=int:0)");
    ASSERT_FALSE(t.empty());
    const json& play = t.front();
    EXPECT_EQ(play["scene"], "Level1");
    // No --safe-area was given this time, so these numbers can only have come from the preferences
    // of the first run.
    EXPECT_EQ(play["screen"]["safeArea"], json::parse("[60.0, 0.0, 40.0, 0.0]"));
    EXPECT_FALSE(play["services"]["adTypes"]["banner"]["displayed"].get<bool>());
    EXPECT_FALSE(play["screen"].contains("strip"));
    // The full 1070 is back; a strip still held for the hidden banner would make this smaller.
    EXPECT_NEAR(play["screen"]["content"][3].get<double>(), 1170 - 60 - 40, 0.2);
}

}  // namespace
