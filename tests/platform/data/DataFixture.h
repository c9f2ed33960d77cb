#pragma once
// Shared pieces of the data tests: component and record types registered with every field kind,
// and a fixture that gives each test a fresh engine and its own assets folder of fixture files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../scene/SceneFixture.h"
#include "platform/data/Assets.h"
#include "platform/data/Reflect.h"
#include "platform/data/Template.h"

namespace rut::test {

enum class Mood { Calm, Angry };
inline std::span<const std::pair<Mood, const char*>> enumNames(Mood) {
    static const std::pair<Mood, const char*> names[] = {{Mood::Calm, "calm"}, {Mood::Angry, "angry"}};
    return names;
}

struct Motor {
    RUT_RECORD(Motor)
    float power = 0;
    std::string label;
    std::vector<int32_t> gears;
};

struct Tuning {
    RUT_RECORD(Tuning)
    int32_t level = 0;
    float grip = 0;
};

// A record of another type, to read the same file as something else.
struct Palette {
    RUT_RECORD(Palette)
    std::string first, second, third, fourth, fifth, sixth, seventh, eighth;
};

// Every hook goes to the journal named by the current test.
Journal*& hookJournal();

class Target : public Component {
    RUT_COMPONENT(Target)
public:
    int32_t hits = 0;
    std::string said;
    int32_t calls = 0;
    void hit(int32_t n) { hits += n; }
    void say(const std::string& s) { said = s; }
    void poke() { ++calls; }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* hook) {
        if (hookJournal()) hookJournal()->push_back(object().name + ":" + hook);
    }
};

class Kinds : public Component {
    RUT_COMPONENT(Kinds)
public:
    bool flag = false;
    int32_t count = 0;
    uint32_t bits = 0;
    float speed = 0;
    double precise = 0;
    std::string label;
    Vector2 size;
    Vector3 offset;
    Quaternion turn;
    Color tint;
    Color hexTint;
    Mood mood = Mood::Calm;
    std::vector<int32_t> list;
    Motor motor;
    std::vector<Motor> motors;
    AnimationCurve curve;
    AnimationCurve fileCurve;
    Ref<SceneObject> obj;
    Ref<Transform> xform;
    Ref<Target> target;
    std::vector<Ref<SceneObject>> objs;
    Template prefab;
    CallList onPress;
    LayerMask mask;
    std::shared_ptr<Tuning> tuning;
    std::shared_ptr<Palette> palette;
    Sprite icon;
};

void registerTestTypes();

// A fresh engine and an empty assets folder of its own for each test.
class DataTest : public testing::Test {
protected:
    DataTest();
    ~DataTest() override;

    // Writes a fixture file under the assets folder.
    void write(const std::string& assetPath, const std::string& text);
    // Writes `text` as scenes/<name>.json, makes it the only scene and loads it at once.
    bool loadOnly(const std::string& text, const std::string& name = "test");

    // The recent load error at this file and JSON path, or null.
    const LoadError* errorAt(const std::string& file, const std::string& jsonPath) const;
    std::string errorsText() const;

    SceneObject* find(const std::string& name) const { return engine.findObject(name); }

    static constexpr double kFrame = 1.0 / 60.0;

    std::filesystem::path dir;
    std::vector<LoadError> errors;  // recentLoadErrors() after the last load
    Journal journal;
    LogCatcher log;
    Engine engine;
};

}  // namespace rut::test
