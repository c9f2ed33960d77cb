// Malformed and hostile data files: every parse error names the file, the JSON path and the
// reason, and the rest of the game's data still loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DataFixture.h"
#include "platform/data/JsonText.h"

namespace rut::test {
namespace {

using malformedData = DataTest;

// Each text stops the parser at a different place. The path must name the value being read at that
// moment, while the reason is matched as a substring so that the wording around it may vary.
TEST(jsonText, ParseErrorsSayWhereReadingStoppedAndWhy) {
    struct Case {
        std::string text;
        std::string path;
        std::string reason;
    };
    // A path can name a value that never arrived: in the third text elements 0 and 1 are complete
    // and the comma announces another, so the error sits at $.a[2]. After a complete root value,
    // as with the trailing word, the path is back at $.
    const std::vector<Case> cases = {
        {R"({"a": [1, 2, 1e400]})", "$.a[2]", "number overflow"},
        {R"({"a": {"b": tru}})", "$.a.b", "parse error"},
        {R"({"a": [1, 2,)", "$.a[2]", "parse error"},
        {R"([{"x": 1}, {"x": "unterminated)", "$[1].x", "parse error"},
        {"", "$", "parse error"},
        {R"({"a": 1} trailing)", "$", "parse error"},
        {std::string(kMaxJsonDepth + 1, '['),
         "$" +
             [] {
                 // The last of the kMaxJsonDepth + 1 brackets sits inside kMaxJsonDepth arrays,
                 // each at index 0. With a limit of 3, the fourth bracket would be at $[0][0][0].
                 std::string s;
                 for (size_t i = 0; i < kMaxJsonDepth; ++i) s += "[0]";
                 return s;
             }(),
         "nested deeper than"},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters because the nesting case would otherwise fill the trace with
        // brackets.
        SCOPED_TRACE(c.text.substr(0, 40));
        nlohmann::json j;
        JsonTextError e;
        EXPECT_FALSE(parseJsonText(c.text, j, e));
        EXPECT_EQ(e.jsonPath, c.path);
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
    }
    nlohmann::json j;
    JsonTextError e;
    // Nesting of exactly kMaxJsonDepth is still accepted, which pins the limit from the other
    // side.
    ASSERT_TRUE(parseJsonText(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), j, e))
        << e.reason;
}

TEST(jsonText, WritingSurvivesAnyString) {
    // Neither string is valid UTF-8: \xc4 opens a two-byte character that never ends, and \x80 and
    // \xff cannot start one. A plain nlohmann dump() throws on such bytes by default.
    nlohmann::json j = {{"name", std::string("ab\xc4", 3)}, {"x", std::string("\x80\xff", 2)}};
    const std::string out = dumpJson(j);
    auto back = nlohmann::json::parse(out);
    // Only the valid prefix is compared, so what stands in for the bad byte is left open.
    EXPECT_EQ(back["name"].get<std::string>().substr(0, 2), "ab");
}

TEST_F(malformedData, ASettingsFileIsReadMissingOrRefusedWithItsReason) {
    namespace fs = std::filesystem;
    std::ofstream(dir / "good.json") << R"({"a": 1})";
    std::ofstream(dir / "bad.json") << R"({"a": )";
    // Valid JSON of 66 bytes, so only the 32-byte limit passed below can refuse it.
    std::ofstream(dir / "big.json") << std::string(64, ' ') << "{}";
    fs::create_directories(dir / "folder.json");
    struct Case {
        const char* file;
        JsonFileRead result;
        const char* reason;
    };
    const Case cases[] = {{"good.json", JsonFileRead::Read, ""},
                          // A fresh install has none of its settings files: no fault, no reason.
                          {"absent.json", JsonFileRead::Missing, ""},
                          {"no/such/folder.json", JsonFileRead::Missing, ""},
                          {"bad.json", JsonFileRead::Failed, "malformed"},
                          {"big.json", JsonFileRead::Failed, "larger than 32 bytes"},
                          {"folder.json", JsonFileRead::Failed, "not a regular file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        nlohmann::json j;
        std::string error;
        EXPECT_EQ(readJsonFile(dir / c.file, j, error, 32), c.result);
        // An empty reason is found in any string, so this line proves nothing for the first three
        // cases; the check for an empty error after it does.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        if (c.result != JsonFileRead::Failed) {
            EXPECT_EQ(error, "");
        }
        if (c.result == JsonFileRead::Read) {
            EXPECT_EQ(j["a"], 1);
        }
    }
}

TEST_F(malformedData, ACatalogueWithANumberOutOfRangeNamesItselfAndKeepsTheComponent) {
    // 1e400 is well-formed JSON but beyond the largest double, about 1.8e308.
    write("data/tuning.json", R"({"type": "Tuning", "level": 4, "grip": 1e400})");
    ASSERT_TRUE(loadOnly(R"({"objects": [{"name": "Holder", "components": [
        {"type": "Kinds", "count": 3, "tuning": "data/tuning.json"}]}]})"));
    // One fault gives two errors: one against the catalogue, at the number itself, and one against
    // the scene field that refers to it.
    const LoadError* own = errorAt("data/tuning.json", "$.grip");
    ASSERT_NE(own, nullptr) << errorsText();
    EXPECT_NE(own->reason.find("number overflow"), std::string::npos) << own->reason;
    const LoadError* field = errorAt("scenes/test.json", "$.objects[0].components[0].tuning");
    ASSERT_NE(field, nullptr) << errorsText();
    Kinds* k = find("Holder")->getComponent<Kinds>();
    ASSERT_NE(k, nullptr) << "the component was dropped";
    EXPECT_EQ(k->count, 3);
}

TEST_F(malformedData, AFolderNamedAsATemplateOrARecordIsNotAFileAndTheRestLoads) {
    // A folder opens like a file, and its end reads as the largest size there is: reading it whole
    // aborted the process.
    write("templates/cars/truck.json", R"({"name": "Truck"})");
    write("data/tuning.json", R"({"type": "Tuning", "level": 4})");
    ASSERT_TRUE(loadOnly(R"({"objects": [{"template": "templates/"}, {"template": "templates/cars"},
        {"template": "templates/cars/truck.json"},
        {"name": "Holder", "components": [{"type": "Kinds", "count": 3, "tuning": "data"}]}]})"));
    // The closing quote is part of the search, so "templates/'" cannot be satisfied by the message
    // about "templates/cars'".
    for (const char* folder : {"templates/'", "templates/cars'", "/data'"}) {
        SCOPED_TRACE(folder);
        bool said = false;
        for (const LoadError& e : errors)
            said = said || e.reason.find(std::string(folder) + " is not a file") != std::string::npos;
        EXPECT_TRUE(said) << errorsText();
    }
    EXPECT_NE(find("Truck"), nullptr);
    ASSERT_NE(find("Holder"), nullptr);
    EXPECT_NE(find("Holder")->getComponent<Kinds>(), nullptr);
}

TEST_F(malformedData, ASceneWithANumberOutOfRangeDoesNotLoadAndSaysWhere) {
    // The bad number is the second element of the array, hence position[1] in the expected
    // message.
    write("scenes/bad.json", R"({"objects": [{"name": "A", "position": [0, 1e999, 0]}]})");
    engine.setBuildList({{"bad", "scenes/bad.json"}});
    EXPECT_FALSE(engine.loadSceneNow(0));
    EXPECT_NE(log.dump().find("scenes/bad.json: $.objects[0].position[1]: malformed JSON: number overflow"),
              std::string::npos)
        << log.dump();
}

TEST_F(malformedData, ASceneNestedTensOfThousandsDeepIsRefused) {
    std::string deep;
    // Each level opens an object and an array, so the text nests about 60000 deep. Every bracket
    // is closed again, which leaves depth as the only reason to refuse it.
    const int levels = 30000;
    for (int i = 0; i < levels; ++i) deep += R"({"name": "N", "children": [)";
    deep += "{}";
    for (int i = 0; i < levels; ++i) deep += "]}";
    write("scenes/deep.json", R"({"objects": [)" + deep + "]}");
    engine.setBuildList({{"deep", "scenes/deep.json"}});
    EXPECT_FALSE(engine.loadSceneNow(0));
    EXPECT_NE(log.dump().find("nested deeper than"), std::string::npos) << log.dump();
}

TEST_F(malformedData, ABrokenTemplateIsReportedOnceHoweverOftenItIsUsed) {
    write("templates/coin.json", R"({"name": "Coin", "position": [0, 1e400, 0]})");
    std::string objs;
    for (int i = 0; i < 50; ++i) objs += std::string(i ? "," : "") + R"({"template": "templates/coin.json"})";
    ASSERT_TRUE(loadOnly(R"({"objects": [)" + objs + "]}"));
    // An entry counts once even when both its file and its reason name the template, since the ||
    // gives a single bool. Fifty uses must therefore give 2, not 51.
    int mentions = 0;
    for (auto& e : errors)
        mentions += e.file == "templates/coin.json" || e.reason.find("coin.json") != std::string::npos;
    EXPECT_EQ(mentions, 2) << errorsText();  // the template's own error and the first instance's

    // Cleared before the second load, so the empty list below covers both steps: neither loading
    // the broken template again nor instantiating it twenty times adds an error.
    clearRecentLoadErrors();
    Template t = loadTemplate("templates/coin.json");
    EXPECT_FALSE(t);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(instantiate(t), nullptr);
    EXPECT_TRUE(recentLoadErrors().empty());
    size_t lines = 0;
    // Stepping one past the start of each match keeps find from returning the same one for ever.
    for (size_t at = 0;
         (at = log.dump().find("empty template 'templates/coin.json'", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 1u) << log.dump();
}

}  // namespace
}  // namespace rut::test
