// Hostile and broken input through the real binary: every case ends with a clear message and the
// usual exit code, never a crash, a hang or a lost value.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/GameBinary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class hardening : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("ruttrack-hard-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused: a killed run may have left this directory behind, and its stored
        // values would change how the game starts.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // A copy of the game's assets to break; runs with `inCopy()` use it.
    void copyAssets() const { fs::copy(RUT_ASSETS_DIR, dir / "assets", fs::copy_options::recursive); }
    std::string inCopy() const { return "env RUT_ASSETS_DIR=" + path("assets") + " "; }
    std::string common() const { return "--headless --data-dir " + path("data"); }

    // A missing file gives an empty result, which is why the tests check for that before back(); a
    // malformed line throws and fails the test.
    std::vector<json> trace(const std::string& name) const {
        std::vector<json> out;
        std::ifstream in(dir / name);
        for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
        return out;
    }

    fs::path dir;
};

TEST_F(hardening, BadScriptsAreRefusedBeforeTheRunWithTheirPlace) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"number too large for a double", R"([{"at": 1e400, "quit": true}])", {"$[0].at", "number overflow"}},
        {"syntax error", R"([{"frame": 1, "quit": tru}])", {"$[0].quit", "parse error"}},
        {"time past any run",
         R"([{"at": 1e300, "quit": true}])",
         {"action 0", "\"at\" is a number of seconds from 0 to"}},
        {"frame past any run",
         R"([{"frame": 9223372036854775807, "quit": true}])",
         {"action 0", "\"frame\""}},
        {"not a number at all", R"([{"at": -0.0001, "quit": true}])", {"action 0", "\"at\""}},
        {"nested past the limit", std::string(300, '[') + std::string(300, ']'), {"nested deeper than"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("s.json", c.text);
        const auto r = e2etest::runGame(common() + " --frames 5 --script " + path("s.json"));
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find(path("s.json")), std::string::npos) << r.out;
        for (const auto& s : c.said) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    }
}

TEST_F(hardening, AScriptOverItsSizeLimitIsRefused) {
    write("big.json", std::string((16u << 20) + 1, ' '));
    const auto r = e2etest::runGame(common() + " --frames 5 --script " + path("big.json"));
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("a script is at most"), std::string::npos) << r.out;
}

// What is not a plain file is no script: a pipe would wait for a writer for ever, a device may
// never end, and a folder is not malformed JSON.
TEST_F(hardening, AScriptThatIsNotAPlainFileIsRefused) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    struct Case {
        std::string script, said;
    };
    const Case cases[] = {{path("pipe"), "is not a plain file"},
                          {"/dev/zero", "is not a plain file"},
                          {path("folder"), "is a folder, not a file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto run = e2etest::runGame(common() + " --frames 5 --script " + c.script, "timeout 20 ");
        EXPECT_EQ(run.code, 2) << run.out;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("malformed"), std::string::npos) << run.out;
    }
}

TEST_F(hardening, BadOptionValuesAreRefused) {
    for (const char* args : {"--trace-every 4294967296", "--seconds nan", "--pref x=float:1e300",
                             "--safe-area 1,2,3", "--safe-area 1,2,3,4,5", "--safe-area 0,-1,0,0",
                             "--safe-area 0,nan,0,0", "--safe-area 0,0,0,99999", "--safe-area ,,,"}) {
        SCOPED_TRACE(args);
        const auto r = e2etest::runGame(common() + " " + args);
        EXPECT_EQ(r.code, 2) << r.out;
    }
}

TEST_F(hardening, VersionIsPrinted) {
    const auto r = e2etest::runGame("--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("ruttrack ", 0), 0u) << r.out;
}

TEST_F(hardening, AnyStoredStringGoesIntoTheTrace) {
    // Half a character, a stray continuation byte and a byte that is never UTF-8.
    // The shell passes the bytes through as they are.
    const auto run =
        e2etest::runGame(common() + " --frames 20 --pref 'nickname=str:ab\xc4' --pref 'other=str:\x80\xff'" +
                         " --trace " + path("t.jsonl") + " --trace-every 10");
    EXPECT_EQ(run.code, 0) << run.out;
    auto t = trace("t.jsonl");
    ASSERT_FALSE(t.empty());
    EXPECT_TRUE(t.back().value("final", false));
    EXPECT_TRUE(t.back()["prefs"]["nickname"].get<std::string>().rfind("ab", 0) == 0);
}

TEST_F(hardening, TheNicknameFieldCutsOnCharacters) {
    // Sixteen characters fit the field, which starts with "Player"; each typed one is two bytes.
    write("s.json", R"([
        {"frame": 10, "click": "NicknameField"},
        {"frame": 11, "text": "ÇĞİÖŞÜçğıöşüÇĞİÖŞÜ"},
        {"frame": 12, "text": "\n"},
        {"frame": 20, "quit": true}
    ])");
    const auto r = e2etest::runGame(common() + " --pref isMenuBtClicked=int:1 --script " + path("s.json") +
                                    " --trace " + path("t.jsonl") + " --trace-every 100");
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = trace("t.jsonl");
    ASSERT_FALSE(t.empty());
    // The 6 letters of "Player" and 10 of the 18 typed make 16 characters in 6 + 2 x 10 = 26
    // bytes. A limit of 16 bytes would have left room for only five typed letters.
    EXPECT_EQ(t.back()["prefs"]["nickname"], "PlayerÇĞİÖŞÜçğıö");
}

TEST_F(hardening, ABadBuildListStopsWithItsPlace) {
    copyAssets();
    struct Case {
        const char* text;
        const char* said;
    };
    for (const Case c :
         {Case{R"({"scenes": [1e400]})", "$.scenes[0]"}, Case{R"({"scenes": []})", "names no scene"}}) {
        SCOPED_TRACE(c.text);
        write("assets/scenes/build.json", c.text);
        const auto r = e2etest::runGame(common() + " --frames 5", inCopy());
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("build.json"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
}

TEST_F(hardening, ALevelThatDoesNotLoadIsSkippedWithOneError) {
    copyAssets();
    write("assets/scenes/Level1.json", R"({"objects": [{"name": "Cut")");
    const auto r = e2etest::runGame(
        common() + " --frames 120 --trace " + path("t.jsonl") + " --trace-every 60", inCopy());
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = trace("t.jsonl");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back()["scene"], "Level2");
    EXPECT_EQ(t.back()["prefs"]["scene"], 1);
    int errors = 0;
    for (auto& line : t)
        for (auto& l : line["log"])
            if (l["level"] == "error") {
                ++errors;
                EXPECT_NE(l["text"].get<std::string>().find("Level1"), std::string::npos) << l;
            }
    EXPECT_EQ(errors, 1);
    // One progression event: the start of Level2; the level that never started sends none.
    std::ifstream events(dir / "data/analytics.jsonl");
    int progression = 0;
    for (std::string line; std::getline(events, line);)
        progression += json::parse(line)["event"] == "progression";
    EXPECT_EQ(progression, 1);
}

TEST_F(hardening, NoLevelLoadingEndsAHeadlessRunWithExitOne) {
    copyAssets();
    for (int i = 1; i <= 24; ++i)
        write("assets/scenes/Level" + std::to_string(i) + ".json", i % 2 ? "[]" : R"({"objects": 5})");
    const auto r =
        e2etest::runGame(common() + " --autopilot --seconds 30 --trace " + path("t.jsonl"), inCopy());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("no level of the play order loads"), std::string::npos) << r.out;
    // The home screen says so, where a window would show it.
    auto t = trace("t.jsonl");
    ASSERT_FALSE(t.empty());
    const json& last = t.back();
    EXPECT_EQ(last["scene"], "Home");
    ASSERT_TRUE(last["ui"].contains("NoLevelMessage")) << last["ui"].dump();
    EXPECT_NE(last["ui"]["NoLevelMessage"]["text"].get<std::string>().find("Level1"), std::string::npos);
}

TEST_F(hardening, BalancesSaturateRatherThanWrap) {
    write("s.json", R"([
        {"frame": 15, "click": "TapToStartButton"},
        {"frame": 20, "key": "P"},
        {"frame": 100, "click": "ContinueButton"},
        {"frame": 160, "quit": true}
    ])");
    const auto r = e2etest::runGame(
        common() + " --pref money=int:2147483640 --pref loopCountgame=int:2147483647" + " --script " +
        path("s.json") + " --trace " + path("t.jsonl") + " --trace-every 1000");
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = trace("t.jsonl");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back()["prefs"]["money"], INT_MAX);
    EXPECT_EQ(t.back()["prefs"]["loopCountgame"], INT_MAX);
}

// Two instances on one data folder would each write their own balance over the other's purchases:
// the second one stops at once, naming the folder, and leaves the store as the first keeps it.
TEST_F(hardening, ASecondInstanceOnTheSameDataFolderExitsOne) {
    const std::string game = std::string(RUT_BINARY_DIR) + "/src/app/ruttrack";
    const std::string data = path("data");
    std::vector<std::string> args = {game, "--headless", "--data-dir", data, "--seconds", "600"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(game.c_str(), argv.data());
        _exit(127);
    }
    // Held once the first has its store open.
    for (int i = 0; i < 200 && !fs::exists(dir / "data" / "prefs.db"); ++i) usleep(50000);
    const auto r = e2etest::runGame(common() + " --frames 5 --pref money=int:99999");
    kill(first, SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("another instance"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(data), std::string::npos) << r.out;
    // With the first gone the folder is free, and the refused run wrote nothing.
    write("s.json", R"([{"frame": 3, "quit": true}])");
    const auto again =
        e2etest::runGame(common() + " --script " + path("s.json") + " --trace " + path("t.jsonl"));
    EXPECT_EQ(again.code, 0) << again.out;
    auto t = trace("t.jsonl");
    ASSERT_FALSE(t.empty());
    EXPECT_NE(t.back()["prefs"].value("money", 0), 99999);
}

// An upgrade level only an edited store holds (below zero, or the lowest int) prices the upgrade
// as level 0 does: buying it costs coins rather than adding them.
TEST_F(hardening, NegativeStoredUpgradeLevelsCostCoinsAsLevelZero) {
    for (const char* level : {"-4", "-2147483648"}) {
        SCOPED_TRACE(level);
        fs::remove_all(dir / "data");
        write("s.json", R"([{"frame": 400, "click": "UpgradeFuelButton"}, {"frame": 420, "quit": true}])");
        const auto r =
            e2etest::runGame(common() + " --pref isMenuBtClicked=int:1 --pref money=int:5000" +
                             " --pref getUpgradeLevel_0=int:" + level + " --script " + path("s.json") +
                             " --trace " + path("t.jsonl") + " --trace-every 1000");
        ASSERT_EQ(r.code, 0) << r.out;
        auto t = trace("t.jsonl");
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back()["prefs"]["money"], 4990);
        EXPECT_EQ(t.back()["prefs"]["getUpgradeLevel_0"], 1);
    }
}

// A broken file read by several readers, and a template's field error met in each of its copies,
// are each one line of the log.
TEST_F(hardening, EachLoadErrorIsLoggedOnce) {
    copyAssets();
    write("assets/catalogues/cars.json", R"({"cars": [ , ]})");
    json tree = json::parse(std::ifstream(dir / "assets/templates/course/Tree.json"));
    tree["children"][0]["components"][0]["mass"] = "heavy";
    write("assets/templates/course/Tree.json", tree.dump());
    write("s.json", R"([{"frame": 5, "click": "PlayButton"}, {"frame": 100, "quit": true}])");
    const auto r =
        e2etest::runGame(common() + " --pref isMenuBtClicked=int:1 --script " + path("s.json"), inCopy());
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = r.out.find(text); at != std::string::npos; at = r.out.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("catalogues/cars.json: $.cars[0]: malformed JSON"), 1u) << r.out;
    EXPECT_EQ(count("templates/course/Tree.json: $.children[0].components[0].mass"), 1u) << r.out;
}

}  // namespace
