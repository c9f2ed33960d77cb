// The services layer through the real binary: rewarded test ads pay the x3 buttons, the event files
// hold the events in order, an empty sandbox or a dead settings server leaves the game playing, and
// no credential reaches any output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A loopback port that nothing listens on, for "the settings server is down".
constexpr const char* kDeadHost = "127.0.0.1:9";

// Each test gets a fresh directory named after it, and everything a run writes stays there until
// TearDown. A test may call play more than once: the data directory carries over between the
// calls, while result holds the output of the latest one only.
class ServicesRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("ruttrack-services-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        // The data directory is made up front so that a test can put its sandbox, consent or
        // services file there before the first launch.
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The env text is one or more NAME=value pairs, handed over as a prefix that starts the game
    // through the env command; left empty, the game runs in the test's own environment.
    std::vector<json> play(const std::string& script, const std::string& env = "", int every = 30,
                           const std::string& extra = "") {
        std::ofstream(dir / "s.json") << script;
        result = e2etest::runGame("--headless --data-dir " + (dir / "data").string() + " --script " +
                                      (dir / "s.json").string() + " --trace " + (dir / "t.jsonl").string() +
                                      " --trace-every " + std::to_string(every) + " " + extra,
                                  env.empty() ? "" : "env " + env + " ");
        // A failed run is recorded but does not stop the test, as ASSERT cannot be used in a
        // function returning a value. Hence the check for an empty trace in the tests.
        EXPECT_EQ(result.code, 0) << result.out;
        std::vector<json> lines;
        std::ifstream in(dir / "t.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    // A file that does not exist gives an empty list, because the first getline fails on the
    // unopened stream.
    std::vector<json> events(const char* file) const {
        std::vector<json> out;
        std::ifstream in(dir / "data" / file);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }
    // Reads the file as raw text, so a search also covers keys and any part that is not valid
    // JSON. A file that cannot be opened reads as an empty string.
    std::string slurp(const fs::path& p) const {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Without a stored entry this gives 0, so a player who was never paid and one with no coins
    // look the same.
    static int money(const json& line) { return line["prefs"].value("money", 0); }
    // Compares the whole text of an entry. Messages with a varying end need a search by prefix
    // instead.
    static bool logHas(const std::vector<json>& t, const std::string& text) {
        for (auto& l : t)
            for (auto& e : l["log"])
                if (e["text"] == text) return true;
        return false;
    }

    fs::path dir;
    e2etest::RunResult result;
};

// Win at once, take the x3 button once the ads are up.
const char* kWinTimesThree = R"([
    {"frame": 15, "click": "TapToStartButton"},
    {"frame": 20, "key": "P"},
    {"frame": 480, "click": "MultiplierButton"},
    {"frame": 1200, "quit": true}
])";

TEST_F(ServicesRun, RewardedTestAdPaysTheWinThreeTimesAfterItsLength) {
    auto t = play(kWinTimesThree);
    ASSERT_FALSE(t.empty());
    bool covered = false;
    for (auto& l : t) {
        // The ad is asked for at frame 480 and lasts five seconds at 60 frames each, so pay is due
        // around frame 780. Thirty frames of slack bring the limit to 750, and with a trace every
        // 30 frames the last line held to zero is 720.
        if (l["frame"].get<int>() < 480 + 5 * 60 - 30) {
            EXPECT_EQ(money(l), 0) << "no pay before the ad's end";
        }
        // The ad, its countdown and its close button must appear together on one line; seeing them
        // on separate lines would not count.
        covered = covered || (l["ui"].contains("TestAd") && l["ui"].contains("TestAdCountdown") &&
                              l["ui"].contains("TestAdCloseButton"));
    }
    EXPECT_TRUE(covered);
    EXPECT_EQ(money(t.back()), 3 * 42);
    EXPECT_EQ(t.back()["scene"], "Level2");
    EXPECT_EQ(t.back()["services"]["status"], "Initialized");
    EXPECT_TRUE(t.back()["services"]["adTypes"].contains("rewarded"));

    auto analytics = events("analytics.jsonl");
    std::vector<std::string> seen;
    // Both kinds of event are cut down to two words so that one list can show their order: a
    // progression event gives its status and level, an ad event its action and placement.
    for (auto& e : analytics)
        seen.push_back(e["event"] == "progression"
                           ? e["status"].get<std::string>() + " " + e["progression"].get<std::string>()
                           : e["action"].get<std::string>() + " " + e["adSdkName"].get<std::string>());
    // The whole list is compared, so an extra, missing or swapped event fails. The level's
    // completion is reported after the ad is shown and before its reward, and the next level's
    // start comes last.
    EXPECT_EQ(seen, (std::vector<std::string>{"Start level0001", "Show multiplier", "Complete level0001",
                                              "RewardReceived multiplier", "Start level0002"}));
    auto attribution = events("attribution.jsonl");
    // The size is asserted first because indexing or calling back() on an empty vector is
    // undefined.
    ASSERT_GE(attribution.size(), 2u);
    EXPECT_EQ(attribution[0]["call"], "initialize");
    EXPECT_EQ(attribution.back()["event"], "Session_End");
}

TEST_F(ServicesRun, RewardedTestAdPaysTheFailClaimThreeTimes) {
    auto t = play(R"([
        {"frame": 15, "click": "TapToStartButton"},
        {"frame": 30, "click": "ResetButton"},
        {"frame": 480, "click": "FailMultiplierButton"},
        {"frame": 1200, "quit": true}
    ])");
    ASSERT_FALSE(t.empty());
    // Starts at -1 so that a run which never showed the fail panel's two amounts stops at the
    // assertion below. Each line that shows them overwrites the sum, so the last one counts.
    // Amounts of 23 and 14 give 37, and the ad must then pay 111.
    int failPay = -1;
    for (auto& l : t)
        if (l["ui"].contains("FailGainValue") && l["ui"].contains("FailDistanceEarnedValue"))
            failPay = std::stoi(l["ui"]["FailGainValue"]["text"].get<std::string>()) +
                      std::stoi(l["ui"]["FailDistanceEarnedValue"]["text"].get<std::string>());
    ASSERT_GT(failPay, 0);
    EXPECT_EQ(money(t.back()), 3 * failPay);
}

// Two ads in one run: the upgrade is asked for at 400 and the car at 815, far enough apart for the
// first ad to finish and be granted.
TEST_F(ServicesRun, GaragesRewardedBuysAreGrantedAfterTheTestAd) {
    auto t = play(R"([
        {"frame": 400, "click": "UpgradeFuelButton"},
        {"frame": 800, "click": "MarketButton"},
        {"frame": 805, "click": "MarketCar1"},
        {"frame": 810, "click": "MarketVariant1"},
        {"frame": 815, "click": "BuyButton"},
        {"frame": 1300, "quit": true}
    ])",
                  "", 30, "--pref isMenuBtClicked=int:1");
    ASSERT_FALSE(t.empty());
    auto pref = [](const json& l, const char* k) { return l["prefs"].value(k, 0); };
    for (auto& l : t) {
        const int f = l["frame"].get<int>();
        // The 270 is the ad's 300 frames less 30 of slack, so the upgrade must still be at 0
        // before frame 670, and the car unbought before 1085.
        if (f < 400 + 270) {
            EXPECT_EQ(pref(l, "getUpgradeLevel_0"), 0) << f;
        }
        if (f < 815 + 270) {
            EXPECT_EQ(pref(l, "iscarbought11"), 0) << f;
        }
    }
    EXPECT_EQ(pref(t.back(), "getUpgradeLevel_0"), 1);
    EXPECT_EQ(pref(t.back(), "iscarbought11"), 1);
    EXPECT_EQ(money(t.back()), 0) << "paid with ads, not coins";
    std::vector<std::string> seen;
    // Only ad events are collected, so progression events cannot disturb the comparison. Each
    // purchase must show its ad and then be rewarded before the next begins.
    for (auto& e : events("analytics.jsonl"))
        if (e["event"] == "ad")
            seen.push_back(e["action"].get<std::string>() + " " + e["adSdkName"].get<std::string>());
    EXPECT_EQ(seen, (std::vector<std::string>{"Show upgrade_0", "RewardReceived upgrade_0", "Show buy_car_1",
                                              "RewardReceived buy_car_1"}));
}

// The grant is for the car the ad was asked for: a tap on another car in the same frame (a
// coin-priced one) changes what is on show, not what the ad pays.
TEST_F(ServicesRun, ARewardedBuyGrantsTheCarItWasAskedFor) {
    // The two steps at frame 815 depend on their order in the script: the buy is asked for first,
    // and the other car is tapped while that ad is still pending.
    auto t = play(R"([
        {"frame": 800, "click": "MarketButton"},
        {"frame": 805, "click": "MarketCar1"},
        {"frame": 810, "click": "MarketVariant1"},
        {"frame": 815, "click": "BuyButton"},
        {"frame": 815, "click": "MarketCar2"},
        {"frame": 1300, "quit": true}
    ])",
                  "", 30, "--pref isMenuBtClicked=int:1");
    ASSERT_FALSE(t.empty());
    auto pref = [](const json& l, const char* k) { return l["prefs"].value(k, 0); };
    EXPECT_EQ(pref(t.back(), "iscarbought11"), 1);
    EXPECT_EQ(pref(t.back(), "iscarbought20"), 0) << "the car tapped meanwhile stays unpaid";
    // The selection is checked as well as the purchase: it ends on the car and variant the ad was
    // asked for, not on the one tapped afterwards.
    EXPECT_EQ(pref(t.back(), "carIndex"), 1);
    EXPECT_EQ(pref(t.back(), "carTypeIndex"), 1);
}

TEST_F(ServicesRun, AnEmptySandboxOrADeadSettingsServerLeavesTheGamePlaying) {
    // With a fill rate of 0 no ad is ever loaded, so the tap on the x3 button finds nothing to
    // show and the win stays unpaid.
    std::ofstream(dir / "data" / "ads_sandbox.json") << R"({"fillRate": 0})";
    auto t = play(kWinTimesThree, std::string("RUTTRACK_SETTINGS_HOST=") + kDeadHost);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(money(t.back()), 0) << "nothing filled, nothing paid";
    EXPECT_EQ(t.back()["scene"], "Level1") << "the win panel waits for a button";
    EXPECT_TRUE(logHas(t, "[TALLOWIN][INFO] Rewarded ad is not loaded yet"));
    EXPECT_TRUE(logHas(t, "[TALLOWIN][WARN] Using backup app settings for Android."));
    bool refused = false;
    // rfind with position 0 only tries a match at the very start, which makes it a prefix test.
    // The reason for the failed connection follows the prefix and is left open.
    for (auto& l : t)
        for (auto& e : l["log"])
            refused = refused || e["text"].get<std::string>().rfind(
                                     "[TALLOWIN][ERROR] Failed to get app settings for Android: ", 0) == 0;
    EXPECT_TRUE(refused);
    for (auto& l : t) EXPECT_FALSE(l["ui"].contains("TestAd"));

    // A malformed sandbox file: one clear line and the defaults, so the x3 pays again.
    std::ofstream(dir / "data" / "ads_sandbox.json") << R"({"fillRate": "lots"})";
    // Removing the stored preferences gives the second run a new player, so its coins can be
    // compared with a single tripled win of 126.
    fs::remove(dir / "data" / "prefs.db");
    auto again = play(kWinTimesThree);
    // The match begins at the file's name, so it does not depend on the temporary directory in
    // front of it.
    EXPECT_NE(result.out.find("ads_sandbox.json' is malformed (fillRate: not a number); using the defaults"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(money(again.back()), 3 * 42);
}

TEST_F(ServicesRun, BrokenServicesFilesAreNamedAndTheDefaultsPlay) {
    // A consent value nested a hundred thousand deep overflowed the stack of the mediation SDK's
    // reporting thread as start-up read it; services.json and ads_sandbox.json beside it are broken too.
    const std::string deep(100000, '[');
    // The brackets are balanced, so the depth alone is at issue here and not the syntax. At 100000
    // levels it is far beyond the 256 that the expected message names.
    std::ofstream(dir / "data" / "consent.json")
        << R"({"IABTCF_TCString": )" << deep << std::string(100000, ']') << "}";
    // The secret's string is never closed, so the parser stops in the middle of a credential. That
    // is the case in which an error message quoting its input would give part of it away.
    std::ofstream(dir / "data" / "services.json")
        << R"({"appId": "com.example", "attributionSecret": "0f1e2d3c)";
    // 1e400 is a well-formed JSON number but lies beyond the range of a double, which ends near
    // 1.8e308.
    std::ofstream(dir / "data" / "ads_sandbox.json") << R"({"latency": 1e400})";
    auto t = play(kWinTimesThree);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(money(t.back()), 3 * 42) << "the default sandbox filled and paid";
    // Each fragment is searched for by itself, so neither the order of the messages nor the text
    // between them matters. Together they show that each of the three files is named along with
    // the place where reading stopped.
    for (const char* line :
         {"consent.json': $.IABTCF_TCString[0]", "nested deeper than 256 levels; using the defaults",
          "services.json': $.attributionSecret: malformed JSON: ",
          "ads_sandbox.json' is malformed ($.latency: malformed JSON: "})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    EXPECT_EQ(result.out.find("0f1e2d3c"), std::string::npos) << "the cut-off credential is not quoted";
}

TEST_F(ServicesRun, NoCredentialReachesTheLogTheTraceOrTheEventFiles) {
    // Every value is distinctive, so finding one in an output can only mean that it was copied
    // there from the environment.
    const std::vector<std::string> secrets = {
        "Zq8Xw3vKp2LmN7rT4yB9cD6fG1hJ5kS0aE2iO8uP3qW7zX4nM6bV9cR1tY5gH8jK2lF0dA3sQ7wE4rT6yU9iO1p-_zz",
        "fakeaccnt_0a1b2c3d", "0f1e2d3c4b5a69788796a5b4c3d2e1f0", "publisher-test-host.example",
        "com.example.fakeapp"};
    const std::string env =
        "RUTTRACK_MEDIATION_SDK_KEY=" + secrets[0] + " RUTTRACK_ATTRIBUTION_API_KEY=" + secrets[1] +
        " RUTTRACK_ATTRIBUTION_SECRET=" + secrets[2] + " RUTTRACK_ASSET_HOST=" + secrets[3] +
        " RUTTRACK_APP_ID=" + secrets[4] + " RUTTRACK_SETTINGS_HOST=" + kDeadHost;
    // Tracing every frame with verbose logging makes the run write as much as it can, so a value
    // that shows up for a single frame or only in detailed logging is still caught.
    auto t = play(kWinTimesThree, env, 1, "--verbose");
    ASSERT_FALSE(t.empty());
    // If no ad had been shown and paid, the code that handles these values might hardly have run,
    // and the searches below would prove little.
    EXPECT_EQ(money(t.back()), 3 * 42) << "an ad cycle ran";
    const std::string outputs[] = {result.out, slurp(dir / "t.jsonl"),
                                   slurp(dir / "data" / "analytics.jsonl"),
                                   slurp(dir / "data" / "attribution.jsonl")};
    // Five values against four outputs make twenty searches. The message names the value and not
    // the output, so a failure has to be traced to its file by hand.
    for (auto& s : secrets)
        for (auto& o : outputs) EXPECT_EQ(o.find(s), std::string::npos) << s;
    // This message would mean that the values had not been taken up, and then their absence from
    // the outputs would say nothing.
    EXPECT_EQ(result.out.find("Credentials not set"), std::string::npos);
    EXPECT_EQ(result.out.find(kDeadHost), std::string::npos) << "hosts stay out of the log";
}

}  // namespace
