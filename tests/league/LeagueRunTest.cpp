#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"

// The league board and the style-points bar through the real binary, as a finger plays them.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class LeagueRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs apart.
        dir = fs::path(::testing::TempDir()) /
              ("ruttrack-league-" + std::to_string(getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier process with the same id may have left.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Runs a script on this test's data directory; returns the trace lines.
    std::vector<json> play(const std::string& script, const std::string& extra = "") {
        // The temporary stream closes at the end of this statement, so the script is flushed to
        // disk before the game opens it.
        std::ofstream(dir / "s.json") << script;
        const auto r = e2etest::runGame("--headless --data-dir " + path("data") +
                                        " --pref isMenuBtClicked=int:1 " + extra + " --script " +
                                        path("s.json") + " --trace " + path("t.jsonl") + " --trace-every 5");
        // A failed run is recorded but does not stop here. A missing trace then gives an empty
        // vector, and callers need at least one line before they use back().
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<json> out;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }
    fs::path dir;
};

// Wins the level at the play position with the P key, continues, and goes home.
const char* kWinAndGoHome = R"([
    {"frame": 5, "click": "PlayButton"},
    {"frame": 60, "key": "P"},
    {"frame": 140, "click": "ContinueButton"},
    {"frame": 260, "click": "TapToStartButton"},
    {"frame": 270, "click": "HomeButton"},
    {"frame": 360, "click": "LeagueButton"},
    {"frame": 460, "quit": true}
])";

TEST_F(LeagueRun, FreshPlayerIsHiddenThenAFirstWinShowsFiftyCupsAtTheBottom) {
    auto t = play(R"([{"frame": 5, "click": "LeagueButton"}, {"frame": 30, "quit": true}])");
    ASSERT_FALSE(t.empty());
    ASSERT_TRUE(t.back().contains("league"));
    EXPECT_FALSE(t.back()["league"]["rowShown"].get<bool>());
    EXPECT_FALSE(t.back()["ui"].contains("MyCups"));
    EXPECT_EQ(t.back()["ui"]["MyPlace"]["text"], "#101");
    EXPECT_EQ(t.back()["ui"]["LeagueTitle"]["text"], "BRONZE LEAGUE");
    EXPECT_TRUE(t.back()["ui"].contains("LeagueJoinHint"));

    // Runs on the same data folder, so the win follows the fresh player's visit above.
    t = play(kWinAndGoHome);
    const json& last = t.back();
    EXPECT_EQ(last["scene"], "Home");
    EXPECT_EQ(last["prefs"]["leaguecupspending"], 0);
    EXPECT_EQ(last["prefs"]["myscorecup"], 50);
    EXPECT_TRUE(last["league"]["rowShown"].get<bool>());
    EXPECT_EQ(last["ui"]["MyCups"]["text"], "50");
    EXPECT_EQ(last["ui"]["MyPlace"]["text"], "#101");
    EXPECT_FALSE(last["ui"].contains("LeagueJoinHint"));

    // The style-points bar ran through its zones on the win panel.
    std::set<std::string> shown;
    // A const json cannot insert a missing key, so each trace line must hold "ui" for this lookup
    // to be valid.
    for (const json& l : t)
        if (l["ui"].contains("MultiplierText"))
            shown.insert(l["ui"]["MultiplierText"]["text"].get<std::string>());
    // The set counts distinct texts, so one of the four values may go unseen between trace
    // samples.
    EXPECT_GE(shown.size(), 3u);
    for (const std::string& s : shown) EXPECT_TRUE(s == "200" || s == "300" || s == "400" || s == "500") << s;
}

TEST_F(LeagueRun, LaterWinsClimbWithTheCupsStoredAndLeagueUpComesAt1500) {
    // A player already placed, 12 cups (a won level 1) short of 1500.
    auto t = play(kWinAndGoHome, "--pref firstrankcalculated=int:1 --pref myscorecup=int:1488");
    // 1488 + 12 lands on exactly 1500, so the threshold itself must already count as the new
    // league.
    const json& last = t.back();
    EXPECT_EQ(last["prefs"]["myscorecup"], 1500);
    EXPECT_EQ(last["prefs"]["MYLEAGUE"], 1);
    EXPECT_EQ(last["ui"]["LeagueTitle"]["text"], "SILVER LEAGUE");
    bool called = false;
    for (const json& l : t)
        for (const json& line : l["log"]) called = called || line["text"] == "rankUpAnimPlay";
    EXPECT_TRUE(called);

    // Climbing: 300 cups and a won level 1 (12) move the row from #78 (304 above) to #76 (314 above).
    fs::remove_all(dir / "data");
    // With the data folder gone, the run starts from the prefs given here.
    t = play(kWinAndGoHome, "--pref firstrankcalculated=int:1 --pref myscorecup=int:300");
    std::vector<int> places;
    // Repeated places collapse and lines without a board are skipped: 78, 78, 76, 76 becomes {78,
    // 76}. A place shown in between would add an element and fail the comparison.
    for (const json& l : t)
        if (l.contains("league") && (places.empty() || places.back() != l["league"]["place"].get<int>()))
            places.push_back(l["league"]["place"].get<int>());
    EXPECT_EQ(places, (std::vector<int>{78, 76}));
    EXPECT_EQ(t.back()["ui"]["MyCups"]["text"], "312");
}

// A run killed between the cups' hand-over and the league-up left 1502 cups in Bronze: opening the
// board again raises the league, with no new cups.
TEST_F(LeagueRun, OpeningTheBoardRunsTheLeagueCheck) {
    auto t = play(R"([{"frame": 5, "click": "LeagueButton"}, {"frame": 60, "quit": true}])",
                  "--pref firstrankcalculated=int:1 --pref myscorecup=int:1502 --pref MYLEAGUE=int:0");
    EXPECT_EQ(t.back()["prefs"]["MYLEAGUE"], 1);
    EXPECT_EQ(t.back()["prefs"]["myscorecup"], 1502);
    EXPECT_EQ(t.back()["ui"]["LeagueTitle"]["text"], "SILVER LEAGUE");
}

// Values only an edited store holds: cups at the top of the range and a level number of 2e9
// saturate rather than wrap to negative cups or a negative reward.
TEST_F(LeagueRun, CupsAndWinRewardsSaturateForValuesAtTheTopOfTheRange) {
    auto t = play(
        R"([{"frame": 5, "click": "LeagueButton"}, {"frame": 60, "quit": true}])",
        "--pref firstrankcalculated=int:1 --pref myscorecup=int:2147483600 --pref leaguecupspending=int:100");
    EXPECT_EQ(t.back()["prefs"]["myscorecup"], 2147483647);
    EXPECT_EQ(t.back()["prefs"]["leaguecupspending"], 0);

    fs::remove_all(dir / "data");
    t = play(R"([{"frame": 5, "click": "PlayButton"}, {"frame": 60, "key": "P"},
                 {"frame": 140, "click": "ContinueButton"}, {"frame": 160, "quit": true}])",
             "--pref gamelevel=int:2000000000");
    EXPECT_EQ(t.back()["prefs"]["leaguecupspending"], 2147483647);
    EXPECT_GE(t.back()["prefs"]["money"].get<int64_t>(), 0);
    bool shown = false;
    for (const json& l : t) {
        if (!l["ui"].contains("WinEarnedValue")) continue;
        shown = true;
        EXPECT_EQ(l["ui"]["WinEarnedValue"]["text"], "2147483647");
    }
    EXPECT_TRUE(shown);
}

}  // namespace
