// A level's data assets are read on the loader's worker with the scene, so its build on the main
// thread finds them read; what fails there is left for the build, which reports it once as ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DataFixture.h"

namespace rut::test {
namespace {

// The holder's component names a curve and a record file, directly and through a template.
const char* kPreloadScene = R"({"objects": [
  {"name": "Holder", "components": [
    {"type": "Kinds", "fileCurve": "curves/ramp.json", "tuning": "data/tuning.json"}]},
  {"template": "templates/holder.json"}
]})";
const char* kPreloadTemplate =
    R"({"name": "Inner", "components": [{"type": "Kinds", "palette": "data/palette.json"}]})";

class dataPreload : public DataTest {
protected:
    // Loads the scene as "test" asynchronously and holds it at 0.9: the worker's part is done.
    std::shared_ptr<SceneLoadOperation> parsed() {
        engine.setBuildList({{"test", "scenes/test.json"}});
        clearRecentLoadErrors();
        auto op = engine.loadSceneAsync(0);
        op->allowSceneActivation = false;
        for (int i = 0; i < 200 && op->progress() < 0.9f; ++i) engine.frame(kFrame);
        return op;
    }
};

TEST_F(dataPreload, TheWorkerReadsTheAssetsTheScenesComponentsName) {
    write("scenes/test.json", kPreloadScene);
    write("templates/holder.json", kPreloadTemplate);
    write("curves/ramp.json", R"({"keys": [[0, 1], [2, 3]]})");
    write("data/tuning.json", R"({"type": "Tuning", "level": 4, "grip": 0.75})");
    write("data/palette.json", R"({"first": "red"})");
    auto op = parsed();
    ASSERT_FLOAT_EQ(op->progress(), 0.9f);
    // Gone from the disk before the build: the build finds what the worker read.
    for (const char* f :
         {"curves/ramp.json", "data/tuning.json", "data/palette.json", "templates/holder.json"})
        std::filesystem::remove(dir / f);
    op->allowSceneActivation = true;
    engine.frame(kFrame);
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(recentLoadErrors().empty()) << errorsText();
    Kinds* k = find("Holder")->getComponent<Kinds>();
    ASSERT_TRUE(k->tuning);
    EXPECT_EQ(k->tuning->level, 4);
    EXPECT_FLOAT_EQ(k->fileCurve.evaluate(2), 3);
    ASSERT_NE(find("Inner"), nullptr);
    ASSERT_TRUE(find("Inner")->getComponent<Kinds>()->palette);
    EXPECT_EQ(find("Inner")->getComponent<Kinds>()->palette->first, "red");
}

TEST_F(dataPreload, WhatTheWorkerCannotReadIsReportedOnceByTheBuild) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;  // null: missing
    };
    const Case cases[] = {
        {"a malformed record", "data/tuning.json", R"({"type": "Tuning", "grip": 1e400})"},
        {"a record with an unknown field", "data/tuning.json", R"({"type": "Tuning", "speed": 3})"},
        {"a malformed curve", "curves/ramp.json", R"({"keys": [[0, 1], [2, )"},
        {"a missing record", "data/tuning.json", nullptr},
        {"a malformed template", "templates/holder.json", R"({"name": "Inner", "position": [0, 1e400, 0]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assets::clearCache();
        write("scenes/test.json", kPreloadScene);
        write("templates/holder.json", kPreloadTemplate);
        write("curves/ramp.json", R"({"keys": [[0, 1], [2, 3]]})");
        write("data/tuning.json", R"({"type": "Tuning", "level": 4})");
        write("data/palette.json", R"({"first": "red"})");
        if (c.text)
            write(c.file, c.text);
        else
            std::filesystem::remove(dir / c.file);
        auto op = parsed();
        EXPECT_TRUE(recentLoadErrors().empty()) << "the worker reported";
        const size_t logged = log.dump().size();
        op->allowSceneActivation = true;
        engine.frame(kFrame);
        ASSERT_TRUE(op->isDone());
        errors = recentLoadErrors();
        // The asset's own error (when it has one to say where) and the field's, each once.
        int own = 0, naming = 0;
        for (const LoadError& e : errors) {
            own += e.file == c.file;
            naming += e.file != c.file && e.reason.find(c.file) != std::string::npos;
        }
        EXPECT_LE(own, 1) << errorsText();
        EXPECT_LE(naming, 1) << errorsText();
        EXPECT_GE(own + naming, 1) << errorsText();
        const std::string newLog = log.dump().substr(logged);
        EXPECT_NE(newLog.find(c.file), std::string::npos) << newLog;
    }
}

}  // namespace
}  // namespace rut::test
