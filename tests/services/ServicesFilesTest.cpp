// The services layer's own JSON: the settings answer, the data directory's ads_sandbox.json,
// consent.json and services.json, the settings asset, and the attribution file it writes. Every bad
// input is one line naming the file (or the answer) and the reason; the defaults hold.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "services/AdSettings.h"
#include "services/AttributionEventTracker.h"
#include "services/Privacy.h"
#include "services/ServicesFixture.h"

namespace {

namespace fs = std::filesystem;

// Wraps inner in depth pairs of brackets, so nested(2) gives [[1]]. The result is well-formed
// JSON, which leaves depth as the only reason to refuse it.
std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

// Gives each test a directory of its own, named after the process id and the test, so that test
// processes running side by side do not share files.
class ServicesFiles : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        dir = fs::temp_directory_path() / ("rut-services-files-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id and test name may have left.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        ServicesFixture::TearDown();
    }
    // Removes whatever has the name first, because some tests leave a directory or a link to a
    // device there, and opening the link would write to the device. Binary mode keeps the
    // deliberately broken bytes as they are. The stream closes at the end of the statement, so the
    // text is on disk before a reader opens it.
    void write(const std::string& name, const std::string& text) {
        fs::remove_all(dir / name);
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Counts log lines, not occurrences, so a test can demand that a fault is reported exactly
    // once.
    int linesContaining(const std::string& text) const {
        int n = 0;
        for (auto& l : log) n += l.text.find(text) != std::string::npos;
        return n;
    }
    fs::path dir;
};

TEST_F(ServicesFiles, ABadSettingsAnswerNamesItsReasonAndChangesNothing) {
    struct Case {
        const char* what;
        std::string body;
        std::string reason;
    };
    const Case cases[] = {
        {"truncated", R"({"data": {"maxISAdUI": "a", )", "the answer is not JSON (at $.data"},
        {"a number too large", R"({"data": {"maxISAdUI": "a"}, "v": 1e400})", "at $.v: "},
        {"nested past the limit", R"({"data": {}, "x": )" + nested(100000) + "}", "nested deeper than 256"},
        {"invalid UTF-8", "{\"data\": {\"maxISAdUI\": \"\xff\xfe\"}}", "at $.data.maxISAdUI: "},
        {"a lone surrogate", R"({"data": {"maxISAdUI": "\ud800"}})", "at $.data.maxISAdUI: "},
        {"a list for data", R"({"data": [1]})", "no \"data\" object"},
        {"a member of the wrong kind", R"({"data": {"maxBNAdUI": ["b"]}})",
         "$.data.maxBNAdUI is not a string"},
        {"empty", "", "the answer is not JSON"},
        {"a long word the parser stops at", R"({"data": {"maxISAdUI": )" + std::string(5000, 'z') + "}}",
         "the answer is not JSON (at $.data.maxISAdUI"},
    };
    for (auto& c : cases) {
        Pelicorn::AdSettings a;
        // Both ids are filled beforehand so that a partial change would show. The body with 1e400,
        // for example, has a readable maxISAdUI of "a" ahead of the fault, and inter-1 must still
        // stand afterwards.
        a.AOS_IS_AdUnitID = "inter-1";
        a.AOS_BN_AdUnitID = "banner-1";
        std::string error;
        EXPECT_FALSE(a.ApplyAppSettings(Pelicorn::Platform::Android, c.body, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(a.AOS_IS_AdUnitID, "inter-1") << c.what;
        EXPECT_EQ(a.AOS_BN_AdUnitID, "banner-1") << c.what;
        // The error names the place, neither quoting the answer nor running on.
        EXPECT_LE(error.size(), 260u) << c.what << ": " << error;
        EXPECT_EQ(error.find("zzzz"), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(ServicesFiles, ABadSandboxFileNamesTheFileAndTheReasonAndTheDefaultsHold) {
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    // The first two cases fail in the parser, which reports a path starting with $. The others are
    // valid JSON refused for their values or shape, and the range errors name the field without
    // the $.
    const Case cases[] = {
        {"a number too large", R"({"latency": 1e400})", "($.latency: malformed JSON: "},
        {"nested past the limit", R"({"rewarded": )" + nested(5000) + "}", "($.rewarded[0][0]"},
        // The countdown shows whole seconds as an int: 1e300 s overflowed it.
        {"an ad that runs for ever", R"({"rewarded": {"length": 1e300}})",
         "(rewarded.length: must lie between 0 and 86400 seconds)"},
        {"a start-up delay past a day", R"({"initDelay": 90000})",
         "(initDelay: must be a number of seconds from 0 to 86400)"},
        {"a latency past a day", R"({"latency": 86401})", "(latency: must lie between 0 and 86400 seconds)"},
        {"a list", "[1]", "(not a JSON object)"},
    };
    for (auto& c : cases) {
        write("ads_sandbox.json", c.text);
        std::string note;
        const rut::AdSandbox s = rut::AdSandbox::load((dir / "ads_sandbox.json").string(), note);
        EXPECT_NE(note.find("ads_sandbox.json' is malformed " + c.reason), std::string::npos)
            << c.what << ": " << note;
        EXPECT_NE(note.find("; using the defaults"), std::string::npos) << c.what;
        // Compared with a fresh AdSandbox instead of fixed numbers, so the test still holds when
        // the defaults change.
        EXPECT_EQ(s.rewarded.length, rut::AdSandbox{}.rewarded.length) << c.what;
        EXPECT_EQ(s.initDelay, rut::AdSandbox{}.initDelay) << c.what;
    }
    // A directory, or a device that never ends, where the file belongs.
    fs::remove(dir / "ads_sandbox.json");
    fs::create_directories(dir / "ads_sandbox.json");
    std::string note;
    rut::AdSandbox::load((dir / "ads_sandbox.json").string(), note);
    EXPECT_NE(note.find("is malformed (not a regular file)"), std::string::npos) << note;
    fs::remove_all(dir / "ads_sandbox.json");
    // The link itself is harmless to look at, but reading its target to the end would never
    // finish, so the kind of file has to be settled before any reading.
    fs::create_symlink("/dev/zero", dir / "ads_sandbox.json");
    rut::AdSandbox::load((dir / "ads_sandbox.json").string(), note);
    EXPECT_NE(note.find("is malformed (not a regular file)"), std::string::npos) << note;
    // A day is still a valid length.
    write("ads_sandbox.json", R"({"rewarded": {"length": 86400}})");
    // The upper bound is inclusive: 86400 passes here, while 86401 was refused for the latency
    // above.
    EXPECT_EQ(rut::AdSandbox::load((dir / "ads_sandbox.json").string(), note).rewarded.length, 86400);
}

TEST_F(ServicesFiles, ABadConsentFileGivesTheDefaultsWithOneLineNamingIt) {
    // One source serves the whole test, so the rewrites below also show that it notices a changed
    // file and does not stay with its first reading.
    rut::ConsentValues::setCurrent(std::make_shared<rut::FileConsentValues>(dir.string()));
    struct Case {
        const char* what;
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        // Once read, the value was written out again and read back; at this depth writing it
        // out ran the stack out.
        {"a value nested a hundred thousand deep", R"({"IABTCF_TCString": )" + nested(100000) + "}",
         "nested deeper than 256 levels; using the defaults"},
        {"a number too large", R"({"IABTCF_gdprApplies": 1e400})",
         "consent.json': $.IABTCF_gdprApplies: malformed JSON: "},
        {"truncated", R"({"IABTCF_gdprApplies": 1, )",
         "consent.json': $.IABTCF_gdprApplies: malformed JSON: "},
        {"invalid UTF-8", "{\"IABTCF_TCString\": \"C\xc3\"}",
         "consent.json': $.IABTCF_TCString: malformed JSON: "},
    };
    for (auto& c : cases) {
        write("consent.json", c.text);
        log.clear();
        EXPECT_EQ(Pelicorn::Privacy::IS_GDPR_APPLICABLE(), 0) << c.what;
        EXPECT_EQ(Pelicorn::Privacy::TCString(), "") << c.what;
        // Two getters have asked by now, yet the bad file may be reported only once.
        EXPECT_EQ(linesContaining("consent values: "), 1) << c.what;
        EXPECT_EQ(linesContaining(c.line), 1) << c.what;
        EXPECT_EQ(linesContaining("; using the defaults"), 1) << c.what;
    }
    // A device where the file belongs is not read at all.
    fs::remove(dir / "consent.json");
    fs::create_symlink("/dev/zero", dir / "consent.json");
    log.clear();
    EXPECT_EQ(Pelicorn::Privacy::TCString(), "");
    EXPECT_EQ(linesContaining("consent.json': not a regular file; using the defaults"), 1);

    // An integer past int: 4294967297 read as 1 before.
    write("consent.json", R"({"IABTCF_gdprApplies": 4294967297, "IABTCF_TCString": "CP"})");
    log.clear();
    EXPECT_EQ(Pelicorn::Privacy::IS_GDPR_APPLICABLE(), 0);
    EXPECT_TRUE(logged("consent values: IABTCF_gdprApplies is not an integer; using 0"));
    // A value of the wrong kind costs only its own key, unlike malformed JSON, which puts the
    // whole file back to the defaults.
    EXPECT_EQ(Pelicorn::Privacy::TCString(), "CP");
    write("consent.json", R"({"IABTCF_gdprApplies": -2147483648})");
    // The lowest int is still in range and must not be caught by the check that refuses
    // 4294967297.
    EXPECT_EQ(Pelicorn::Privacy::IS_GDPR_APPLICABLE(), std::numeric_limits<int>::min());
    write("consent.json", R"({"IABTCF_gdprApplies": true})");
    // A JSON true counts as 1 and is not refused as a non-integer.
    EXPECT_EQ(Pelicorn::Privacy::IS_GDPR_APPLICABLE(), 1);
}

TEST_F(ServicesFiles, ABadServicesFileIsNamedWithItsReasonAndNeverQuotesACredential) {
    // A made-up value. The loop below searches the log for its first eight characters, so a
    // message quoting just the start of it fails as well.
    const std::string secret = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* what;
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"cut off inside a credential", R"({"settingsHost": "h", "attributionSecret": ")" + secret,
         "services.json': $.attributionSecret: malformed JSON: "},
        {"a number too large", R"({"settingsHost": 1e400})",
         "services.json': $.settingsHost: malformed JSON: "},
        {"nested past the limit", R"({"appId": )" + nested(1000) + "}", "nested deeper than 256 levels"},
        {"a list", R"(["h"])", "services.json' is not a JSON object; it is ignored"},
    };
    for (auto& c : cases) {
        write("services.json", c.text);
        log.clear();
        const auto s = Pelicorn::RuntimeSettings::Load(dir.string());
        // The cut-off text has a readable settingsHost of "h" before the fault; it must come back
        // empty, since nothing is kept from a file that fails to parse.
        EXPECT_EQ(s.settingsHost, "") << c.what;
        EXPECT_EQ(s.attributionSecret, "") << c.what;
        EXPECT_EQ(linesContaining(c.line), 1) << c.what;
        for (auto& l : log) EXPECT_EQ(l.text.find(secret.substr(0, 8)), std::string::npos) << l.text;
    }
    // The file has to go first, as a directory cannot be created under a name that a file holds.
    fs::remove(dir / "services.json");
    fs::create_directories(dir / "services.json");
    log.clear();
    Pelicorn::RuntimeSettings::Load(dir.string());
    EXPECT_EQ(linesContaining("services.json': not a regular file; it is ignored"), 1);
    // A good file still reads.
    fs::remove_all(dir / "services.json");
    write("services.json", R"({"settingsHost": "h:1", "appId": "com.example"})");
    EXPECT_EQ(Pelicorn::RuntimeSettings::Load(dir.string()).appId, "com.example");
}

TEST_F(ServicesFiles, AMalformedSettingsAssetIsNamedOnceAndTheLayerRunsOnItsDefaults) {
    // The asset root is shared by the whole process, so the last line of the test sets it back for
    // the tests that follow.
    rut::Assets::setRoot(dir);
    fs::create_directories(dir / "resources");
    write("resources/TallowinSettings.json", R"({"type": "TallowinSettings", "logLevel": 1e400})");
    // Drops the instance held so far, so that the next Instance() call has to go to the asset
    // written above.
    Pelicorn::TallowinSettings::SetInstance(nullptr);
    log.clear();
    // Three calls against one expected log line: the failed load is remembered and not reported
    // again on each call.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Pelicorn::TallowinSettings::Instance(), nullptr);
    EXPECT_EQ(linesContaining("resources/TallowinSettings.json: $.logLevel: malformed JSON: "), 1);
    // With no instance to ask, the level falls back to Warning.
    EXPECT_EQ(Pelicorn::TallowinSettings::GetLogLevel(), Pelicorn::LogLevel::Warning);
    rut::Assets::setRoot(RUT_ASSETS_DIR);
}

TEST_F(ServicesFiles, AttributionEventsSurviveAnyString) {
    // Strings that are not UTF-8 made writing the event throw, and the event was lost.
    auto sdk = std::make_shared<rut::FileAttributionSdk>(dir.string());
    // The last byte opens a two-byte UTF-8 sequence that never gets its second byte.
    const std::string bad = "caf\xc3";
    EXPECT_NO_THROW(sdk->setCustomUserId(bad));
    EXPECT_NO_THROW(sdk->trackEvent(bad));
    EXPECT_NO_THROW(sdk->trackEvent(bad, {{bad, bad}}));
    // The map type is spelled out to pick the overload that takes the parameters first and the
    // name second.
    EXPECT_NO_THROW(sdk->trackEvent(std::map<std::string, std::string>{{bad, bad}}, bad));
    rut::AdRevenueRecord r;
    r.adUnitId = bad;
    // JSON has no way to write NaN, so this checks that such a revenue neither throws nor spoils
    // the line.
    r.revenue = std::nan("");
    EXPECT_NO_THROW(sdk->trackAdRevenue(r));
    std::ifstream in(dir / "attribution.jsonl");
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        // With exceptions turned off, a parse failure comes back as a discarded value, which the
        // next line checks for.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << line;
        // The three bytes after caf are U+FFFD, the replacement character, in UTF-8.
        EXPECT_NE(line.find("caf\xef\xbf\xbd"), std::string::npos) << "replaced, not dropped: " << line;
    }
    // One line for each of the five calls above, the user id included.
    EXPECT_EQ(lines, 5);

    // The tracker's own log line of the parameters as well.
    rut::AttributionSdk::setCurrent(sdk);
    startServices();
    auto tracker = std::make_shared<Pelicorn::AttributionEventTracker>();
    tracker->Initialize();
    EXPECT_NO_THROW(tracker->LogEvent(bad, Pelicorn::EventParameters{{bad, std::string(bad)}}));
    // The bad string is the parameter's key here, so keys must be repaired as well as values.
    EXPECT_TRUE(loggedContaining("logged with parameters: {\"caf\xef\xbf\xbd\""));
}

}  // namespace
