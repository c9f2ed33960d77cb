/*
 * Gives the data tests their registered types and a fixture that owns a temporary assets folder
 * and an engine. The reflect functions tie JSON keys to members, and registerTestTypes makes the
 * two components known by type name. A test writes its files first, then loads a scene through
 * loadOnly, which leaves the load errors in the fixture for errorAt and errorsText to search.
 * Component hooks reach the current test's journal through one shared pointer.
 */
#include "DataFixture.h"

#include <atomic>

namespace rut::test {

// Returns the pointer by reference so the fixture can assign it; while it is null, Target's hooks
// record nothing.
Journal*& hookJournal() {
    static Journal* j = nullptr;
    return j;
}

// The string is the key used in JSON. A key with no entry here, such as "torque", is reported as
// an unknown field of Motor.
void Motor::reflect(TypeBuilder<Motor>& t) {
    t.field("power", &Motor::power).field("label", &Motor::label).field("gears", &Motor::gears);
}

void Tuning::reflect(TypeBuilder<Tuning>& t) {
    t.field("level", &Tuning::level).field("grip", &Tuning::grip);
}

void Palette::reflect(TypeBuilder<Palette>& t) {
    t.field("first", &Palette::first).field("second", &Palette::second).field("third", &Palette::third);
}

// The members said and calls are not registered, so a scene file can't set them; they change only
// through say and poke.
void Target::reflect(TypeBuilder<Target>& t) {
    t.field("hits", &Target::hits);
    t.method("hit", &Target::hit).method("say", &Target::say).method("poke", &Target::poke);
}

void Kinds::reflect(TypeBuilder<Kinds>& t) {
    t.field("flag", &Kinds::flag)
        .field("count", &Kinds::count)
        .field("bits", &Kinds::bits)
        .field("speed", &Kinds::speed)
        .field("precise", &Kinds::precise)
        .field("label", &Kinds::label)
        .field("size", &Kinds::size)
        .field("offset", &Kinds::offset)
        .field("turn", &Kinds::turn)
        .field("tint", &Kinds::tint)
        .field("hexTint", &Kinds::hexTint)
        .field("mood", &Kinds::mood)
        .field("list", &Kinds::list)
        .field("motor", &Kinds::motor)
        .field("motors", &Kinds::motors)
        .field("curve", &Kinds::curve)
        .field("fileCurve", &Kinds::fileCurve)
        .field("obj", &Kinds::obj)
        .field("xform", &Kinds::xform)
        .field("target", &Kinds::target)
        .field("objs", &Kinds::objs)
        .field("prefab", &Kinds::prefab)
        .field("onPress", &Kinds::onPress)
        .field("mask", &Kinds::mask)
        .field("tuning", &Kinds::tuning)
        .field("palette", &Kinds::palette)
        .field("icon", &Kinds::icon);
}

void registerTestTypes() {
    TypeRegistry::instance().add<Target>();
    TypeRegistry::instance().add<Kinds>();
}

DataTest::DataTest() {
    Log::setEcho(false);
    static std::atomic<int> counter{0};
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Process id, counter and test name together keep test processes running side by side out of
    // each other's folders.
    dir = std::filesystem::temp_directory_path() /
          ("rut-data-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Assets::setRoot(dir);
    // The recent errors are kept outside the fixture, so those of an earlier test would otherwise
    // still be listed.
    clearRecentLoadErrors();
    registerTestTypes();
    hookJournal() = &journal;
    engine.setSceneSource(std::make_shared<JsonSceneSource>());
}

// The body runs before the members are destroyed, so a hook that fires while the engine goes down
// finds no journal. The error_code overload keeps a failed removal from throwing out of the
// destructor.
DataTest::~DataTest() {
    hookJournal() = nullptr;
    Log::setEcho(true);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void DataTest::write(const std::string& assetPath, const std::string& text) {
    auto p = dir / assetPath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Clearing first means `errors` holds this load's errors alone. It is a copy, and the next load
// replaces it, so a pointer from errorAt must not be kept across loads.
bool DataTest::loadOnly(const std::string& text, const std::string& name) {
    write("scenes/" + name + ".json", text);
    engine.setBuildList({{name, "scenes/" + name + ".json"}});
    clearRecentLoadErrors();
    bool ok = engine.loadSceneNow(0);
    errors = recentLoadErrors();
    return ok;
}

const LoadError* DataTest::errorAt(const std::string& file, const std::string& jsonPath) const {
    for (auto& e : errors)
        if (e.file == file && e.jsonPath == jsonPath) return &e;
    return nullptr;
}

std::string DataTest::errorsText() const {
    std::string s;
    for (auto& e : errors) s += e.text() + "\n";
    return s;
}

}  // namespace rut::test
