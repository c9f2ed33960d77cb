/*
 * Drives the JSON loader from fixture text to live objects and checks what comes out: field
 * values, resolved references, load errors, log lines and the order of hooks. Most tests write
 * files into the fixture's assets folder, load through the fixture's engine with loadOnly, then
 * look objects up by name. The two table-driven load tests build an engine for each row instead,
 * so they query that local engine and not the fixture's find. Recent load errors, cached assets
 * and the hook journal outlive a single load, so tests clear them wherever an earlier step would
 * blur the next check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataFixture.h"

namespace rut::test {
namespace {

using dataLoader = DataTest;

// Compares each axis within an absolute tolerance, because placements composed from rotations and
// scales carry rounding. The default suits the small coordinates here: near 10 a float's step is
// about 1e-6, well below 1e-4. It uses EXPECT, so all three axes are reported when several are
// off.
void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Holder comes first yet refers to objects listed after it, so its references can only be resolved
// once the later objects are known. TargetObj is named both by its id "tgt" and by its name. The
// ramp, crate and tuning files named here must be written before the load, or the test's check for
// no errors fails.
const char* kEveryKind = R"({"objects": [
  {"name": "Holder", "id": "holder", "layer": 5, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
   "components": [{"type": "Kinds",
     "flag": true, "count": -7, "bits": 4000000000, "speed": 2.5, "precise": 0.1, "label": "hello",
     "size": [3, 4], "offset": [1, -2, 3.5], "turn": [0, 90, 0],
     "tint": [1, 0.5, 0], "hexTint": "#ff800040", "mood": "angry", "list": [3, 1, 2],
     "motor": {"power": 150, "label": "V8", "gears": [1, 2, 3]},
     "motors": [{"power": 1}, {"power": 2, "label": "two"}],
     "curve": [[0, 0, 0, 0], [1, 10, 0, 0]],
     "fileCurve": "curves/ramp.json",
     "obj": "tgt", "xform": "Rig/Arm", "target": "TargetObj", "objs": ["Hand", "holder", null],
     "prefab": "templates/crate.json",
     "onPress": [{"target": "tgt", "method": "Target.hit", "arg": 3},
                 {"target": "TargetObj", "method": "Target.say", "arg": "hi"},
                 {"target": "TargetObj", "method": "Target.poke"},
                 {"target": "tgt", "method": "Target.say", "dynamic": true}],
     "mask": [0, 9, 31],
     "tuning": "data/tuning.json",
     "icon": {"name": "dot", "color": "#00ff00"}}]},
  {"name": "TargetObj", "id": "tgt", "components": [{"type": "Target", "hits": 1}]},
  {"name": "Rig", "children": [{"name": "Arm", "children": [{"name": "Hand"}]}]}
]})";

// Writes the three files the scene names, loads it once, then checks the fields in the order they
// appear in the JSON. A new field kind needs a value in kEveryKind and a check here.
TEST_F(dataLoader, EveryFieldKindLoads) {
    write("curves/ramp.json", R"({"keys": [[0, 1], [2, 3]], "postWrap": "loop"})");
    write("templates/crate.json", R"({"name": "Crate", "position": [0, 1, 0]})");
    write("data/tuning.json", R"({"type": "Tuning", "level": 4, "grip": 0.75})");
    ASSERT_TRUE(loadOnly(kEveryKind)) << log.dump();
    EXPECT_TRUE(errors.empty()) << errorsText();

    SceneObject* holder = find("Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->layer(), 5);
    expectNear(holder->transform().localPosition(), {1, 2, 3});
    expectNear(holder->transform().localScale(), {2, 2, 2});
    // A turn of 90 degrees about y carries forward from +z to +x, which fixes both the unit and
    // the direction of the scene's rotation angles.
    expectNear(holder->transform().forward(), {1, 0, 0});
    Kinds* k = holder->getComponent<Kinds>();
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->flag);
    EXPECT_EQ(k->count, -7);
    // 4000000000 fits an unsigned 32-bit integer but is above 2147483647, so reading it through a
    // signed one would fail this check.
    EXPECT_EQ(k->bits, 4000000000u);
    EXPECT_FLOAT_EQ(k->speed, 2.5f);
    EXPECT_DOUBLE_EQ(k->precise, 0.1);
    EXPECT_EQ(k->label, "hello");
    EXPECT_EQ(k->size, (Vector2{3, 4}));
    EXPECT_EQ(k->offset, (Vector3{1, -2, 3.5f}));
    // Measured as an angle between rotations, because the conversion from Euler angles rounds and
    // a quaternion and its negation are the same rotation.
    EXPECT_LT(Quaternion::angle(k->turn, Quaternion::euler(0, 90, 0)), 0.01f);
    // The JSON gives three numbers, so the fourth, alpha, must come out as 1.
    EXPECT_EQ(k->tint, (Color{1, 0.5f, 0, 1}));
    EXPECT_FLOAT_EQ(k->hexTint.r, 1);
    // The hex form is read in pairs: "#ff800040" gives ff = 255, 80 = 128, 00 = 0 and 40 = 64,
    // each divided by 255, with the last pair as alpha.
    EXPECT_FLOAT_EQ(k->hexTint.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(k->hexTint.b, 0);
    EXPECT_FLOAT_EQ(k->hexTint.a, 64 / 255.0f);
    EXPECT_EQ(k->mood, Mood::Angry);
    EXPECT_EQ(k->list, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_FLOAT_EQ(k->motor.power, 150);
    EXPECT_EQ(k->motor.label, "V8");
    EXPECT_EQ(k->motor.gears, (std::vector<int32_t>{1, 2, 3}));
    // Must stop the test when the size is wrong, since the next lines index the second element.
    ASSERT_EQ(k->motors.size(), 2u);
    EXPECT_FLOAT_EQ(k->motors[1].power, 2);
    EXPECT_EQ(k->motors[1].label, "two");
    EXPECT_EQ(k->curve.length(), 2);
    EXPECT_FLOAT_EQ(k->curve.evaluate(1), 10);
    EXPECT_EQ(k->fileCurve.length(), 2);
    EXPECT_EQ(k->fileCurve.postWrap, CurveWrap::Loop);
    // Time 2 is the last key of a looping curve. It must give that key's value, 3, and not wrap
    // round to the first key's 1.
    EXPECT_FLOAT_EQ(k->fileCurve.evaluate(2), 3);

    // References: by id, by path, by unique name.
    SceneObject* target = find("TargetObj");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(k->obj.get(), target);
    // "Rig/Arm" names an object by path, while the field wants its Transform, so the loader has to
    // go from the object found to the part the reference's type asks for.
    EXPECT_EQ(k->xform.get(), &find("Arm")->transform());
    EXPECT_EQ(k->target.get(), target->getComponent<Target>());
    // The null entry keeps its place as an empty reference, so the list has three elements and not
    // two.
    ASSERT_EQ(k->objs.size(), 3u);
    EXPECT_EQ(k->objs[0].get(), find("Hand"));
    EXPECT_EQ(k->objs[1].get(), holder);
    EXPECT_FALSE(k->objs[2]);

    EXPECT_TRUE(k->prefab);
    EXPECT_EQ(k->prefab.path, "templates/crate.json");

    ASSERT_EQ(k->onPress.size(), 4u);
    Target* t = target->getComponent<Target>();
    // Still the value from the JSON: loading a call list must not run its calls.
    EXPECT_EQ(t->hits, 1);
    // Runs the four calls in file order. The first adds its fixed argument, so hits goes from 1 to
    // 1 + 3 = 4, whatever value is passed here. The second says "hi", the third counts one poke,
    // and the fourth replaces "hi" with the passed value.
    k->onPress.invoke("typed");
    EXPECT_EQ(t->hits, 4);
    EXPECT_EQ(t->calls, 1);
    EXPECT_EQ(t->said, "typed");  // the dynamic call comes last and takes the control's value

    EXPECT_EQ(k->mask, LayerMask::of({0, 9, 31}));
    ASSERT_TRUE(k->tuning);
    EXPECT_EQ(k->tuning->level, 4);
    EXPECT_FLOAT_EQ(k->tuning->grip, 0.75f);
    EXPECT_EQ(k->icon.name, "dot");
    EXPECT_EQ(k->icon.color, Color::green());

    // References empty with their targets.
    engine.destroyImmediate(*target);
    // Only the references may be asked from here on: the raw pointers target and t point at a
    // destroyed object.
    EXPECT_FALSE(k->obj);
    EXPECT_FALSE(k->target);
    // All four calls now aim at the destroyed object, so this checks that invoking them is
    // harmless.
    k->onPress.invoke();
}

// Covers the alternative spellings a field accepts: a whole number written with a decimal point,
// an enum by number, a mask as one integer, a curve as an object with keys, and a record file that
// leaves out its "type".
TEST_F(dataLoader, OtherFormsOfTheSameKinds) {
    write("data/tuning.json", R"({"level": 2})");
    ASSERT_TRUE(loadOnly(R"({"objects": [{"name": "H", "components": [{"type": "Kinds",
        "count": 12.0, "tint": [0, 0, 1, 0.5], "hexTint": "#0000FF", "mood": 1, "mask": 6,
        "curve": {"keys": [[0, 5]], "preWrap": "pingPong"}, "tuning": "data/tuning.json", "obj": null}]}]})"));
    EXPECT_TRUE(errors.empty()) << errorsText();
    Kinds* k = find("H")->getComponent<Kinds>();
    // 12.0 has no fraction, so it counts as an integer; 1.5 for the same field is refused in
    // kBadCases.
    EXPECT_EQ(k->count, 12);
    EXPECT_EQ(k->tint, (Color{0, 0, 1, 0.5f}));
    EXPECT_EQ(k->hexTint, Color::blue());
    EXPECT_EQ(k->mood, Mood::Angry);
    // A plain number is taken as the mask's raw bits, so 6 sets bits 1 and 2. It is not read as
    // the single layer 6.
    EXPECT_EQ(k->mask.value, 6u);
    EXPECT_EQ(k->curve.preWrap, CurveWrap::PingPong);
    // With one key the curve is constant, so any time gives 5, even one well past the key and
    // under a ping-pong wrap.
    EXPECT_FLOAT_EQ(k->curve.evaluate(3), 5);
    EXPECT_EQ(k->tuning->level, 2);
}

TEST_F(dataLoader, DataAssetsAreSharedByEveryReader) {
    write("data/tuning.json", R"({"level": 9})");
    ASSERT_TRUE(loadOnly(R"({"objects": [
        {"name": "A", "components": [{"type": "Kinds", "tuning": "data/tuning.json"}]},
        {"name": "B", "components": [{"type": "Kinds", "tuning": "data/tuning.json"}]}]})"));
    auto a = find("A")->getComponent<Kinds>()->tuning;
    auto b = find("B")->getComponent<Kinds>()->tuning;
    ASSERT_TRUE(a);
    // Compares the pointers and not the contents: both components must hold the same record, so a
    // change made through one shows in the other.
    EXPECT_EQ(a, b);
}

// The same file read as two record types must not hand one type's record to the other.
TEST_F(dataLoader, ADataAssetReadAsAnotherTypeIsRefused) {
    write("data/tuning.json", R"({"type": "Tuning", "level": 9})");
    // A is listed before B, so the file may already be held as a Tuning when B asks for it as a
    // Palette. The request must then fail on the type, not return the held record.
    ASSERT_TRUE(loadOnly(R"({"objects": [
        {"name": "A", "components": [{"type": "Kinds", "tuning": "data/tuning.json"}]},
        {"name": "B", "components": [{"type": "Kinds", "palette": "data/tuning.json"}]}]})"));
    auto tuning = find("A")->getComponent<Kinds>()->tuning;
    ASSERT_TRUE(tuning);
    EXPECT_EQ(tuning->level, 9);
    EXPECT_FALSE(find("B")->getComponent<Kinds>()->palette);
    // The file itself is sound, so the error belongs to the field that asked for the wrong type,
    // in the scene and at the second object.
    const LoadError* e = errorAt("scenes/test.json", "$.objects[1].components[0].palette");
    ASSERT_NE(e, nullptr) << errorsText();
    EXPECT_NE(e->reason.find("Palette"), std::string::npos) << e->reason;
}

// One row of the table below. The objects text is pasted straight into the scene's array ahead of
// ", {Fine}", so it may hold several objects but must not end with a comma. The reason is matched
// as a substring, so it should be long enough to tell one error from another.
struct BadCase {
    const char* what;
    const char* objects;   // the scene's first objects; a good object "Fine" follows them
    const char* file;      // where the error is reported
    const char* jsonPath;  // "" when the path does not matter
    const char* reason;    // a fragment of the reason
};

// Paths count from the start of the scene's array, so the bad object is usually $.objects[0].
// After the two Twins it is $.objects[2], and a repeated id is reported on its second holder,
// Fine, at $.objects[1]. A malformed data file gives two errors, one in the file and one at the
// field naming it, and each has its own row. The files named here must match those the test
// writes, and data/none.json and templates/none.json must stay unwritten.
const BadCase kBadCases[] = {
    {"unknown component type", R"({"name": "Bad", "components": [{"type": "Nope"}]})", "scenes/test.json",
     "$.objects[0].components[0].type", "unknown component type 'Nope'"},
    {"unknown field", R"({"name": "Bad", "components": [{"type": "Kinds", "nope": 1}]})", "scenes/test.json",
     "$.objects[0].components[0].nope", "unknown field 'nope' of Kinds"},
    {"unknown object field", R"({"name": "Bad", "colour": 1})", "scenes/test.json", "$.objects[0].colour",
     "unknown field 'colour'"},
    {"unknown nested field", R"({"name": "Bad", "components": [{"type": "Kinds", "motor": {"torque": 1}}]})",
     "scenes/test.json", "$.objects[0].components[0].motor.torque", "unknown field 'torque' of Motor"},
    {"wrong kind: int", R"({"name": "Bad", "components": [{"type": "Kinds", "count": "seven"}]})",
     "scenes/test.json", "$.objects[0].components[0].count", "expected an integer, got a string"},
    {"wrong kind: fraction for int", R"({"name": "Bad", "components": [{"type": "Kinds", "count": 1.5}]})",
     "scenes/test.json", "$.objects[0].components[0].count", "expected an integer"},
    {"wrong kind: huge int", R"({"name": "Bad", "components": [{"type": "Kinds", "count": 1e30}]})",
     "scenes/test.json", "$.objects[0].components[0].count", "out of range"},
    {"a float beyond a float's range", R"({"name": "Bad", "components": [{"type": "Kinds", "speed": 1e39}]})",
     "scenes/test.json", "$.objects[0].components[0].speed", "the number 1e+39 is too large for a float"},
    {"a position beyond a float's range", R"({"name": "Bad", "position": [0, -1e39, 0]})", "scenes/test.json",
     "$.objects[0].position", "too large for a float"},
    {"wrong kind: bool", R"({"name": "Bad", "components": [{"type": "Kinds", "flag": 1}]})",
     "scenes/test.json", "$.objects[0].components[0].flag", "expected true or false"},
    {"wrong kind: vector", R"({"name": "Bad", "components": [{"type": "Kinds", "offset": [1, 2]}]})",
     "scenes/test.json", "$.objects[0].components[0].offset", "expected [x, y, z]"},
    {"wrong kind: colour", R"({"name": "Bad", "components": [{"type": "Kinds", "tint": "#12"}]})",
     "scenes/test.json", "$.objects[0].components[0].tint", "expected a colour"},
    {"wrong kind: enum", R"({"name": "Bad", "components": [{"type": "Kinds", "mood": "sad"}]})",
     "scenes/test.json", "$.objects[0].components[0].mood", "unknown value 'sad' (one of: calm, angry)"},
    {"wrong kind: list element", R"({"name": "Bad", "components": [{"type": "Kinds", "list": [1, "a"]}]})",
     "scenes/test.json", "$.objects[0].components[0].list[1]", "expected an integer"},
    {"wrong kind: curve key",
     R"({"name": "Bad", "components": [{"type": "Kinds", "curve": {"keys": [[0]]}}]})", "scenes/test.json",
     "$.objects[0].components[0].curve.keys[0]", "expected a key"},
    {"wrong kind: layer mask", R"({"name": "Bad", "components": [{"type": "Kinds", "mask": [40]}]})",
     "scenes/test.json", "$.objects[0].components[0].mask", "0 to 31"},
    {"wrong kind: call flag", R"({"name": "Bad", "components": [{"type": "Kinds",
        "onPress": [{"target": "Fine", "method": "Target.say", "dynamic": "yes"}]}]})",
     "scenes/test.json", "$.objects[0].components[0].onPress[0].dynamic", "true or false"},
    {"wrong kind: call argument", R"({"name": "Bad", "components": [{"type": "Kinds",
        "onPress": [{"target": "Fine", "method": "Target.hit", "arg": "x"}]}]})",
     "scenes/test.json", "$.objects[0].components[0].onPress[0]", "must be an integer"},
    {"unknown method", R"({"name": "Bad", "components": [{"type": "Kinds",
        "onPress": [{"target": "Fine", "method": "Target.explode"}]}]})",
     "scenes/test.json", "$.objects[0].components[0].onPress[0]", "no method 'Target.explode'"},
    {"layer out of range", R"({"name": "Bad", "layer": 40})", "scenes/test.json", "$.objects[0].layer",
     "layer must be 0 to 31"},
    {"id used twice", R"({"name": "Bad", "id": "fine"})", "scenes/test.json", "$.objects[1].id",
     "id 'fine' is used twice"},
    {"dangling reference", R"({"name": "Bad", "components": [{"type": "Kinds", "obj": "Ghost"}]})",
     "scenes/test.json", "$.objects[0].components[0].obj",
     "dangling reference: no object with id or name 'Ghost'"},
    {"dangling path", R"({"name": "Bad", "components": [{"type": "Kinds", "obj": "Fine/Nothing"}]})",
     "scenes/test.json", "$.objects[0].components[0].obj", "no object at path 'Fine/Nothing'"},
    {"ambiguous name", R"({"name": "Twin"}, {"name": "Twin"},
        {"name": "Bad", "components": [{"type": "Kinds", "obj": "Twin"}]})",
     "scenes/test.json", "$.objects[2].components[0].obj", "'Twin' names 2 objects"},
    {"reference without the component",
     R"({"name": "Bad", "components": [{"type": "Kinds", "target": "Bad"}]})", "scenes/test.json",
     "$.objects[0].components[0].target", "has no component of the referenced type"},
    {"call target without the component", R"({"name": "Bad", "components": [{"type": "Kinds",
        "onPress": [{"target": "Bad", "method": "Target.poke"}]}]})",
     "scenes/test.json", "$.objects[0].components[0].onPress[0]", "has no Target"},
    {"asset leaves the assets folder", R"({"name": "Bad", "components": [{"type": "Kinds",
        "tuning": "../outside.json"}]})",
     "scenes/test.json", "$.objects[0].components[0].tuning", "leaves the assets folder"},
    {"absolute asset path", R"({"name": "Bad", "components": [{"type": "Kinds", "tuning": "/etc/passwd"}]})",
     "scenes/test.json", "$.objects[0].components[0].tuning", "must be relative"},
    {"curve leaves the assets folder", R"({"name": "Bad", "components": [{"type": "Kinds",
        "fileCurve": "curves/../../c.json"}]})",
     "scenes/test.json", "$.objects[0].components[0].fileCurve", "leaves the assets folder"},
    {"template leaves the assets folder", R"({"name": "Bad", "components": [{"type": "Kinds",
        "prefab": "../t.json"}]})",
     "../t.json", "$", "leaves the assets folder"},
    {"missing asset", R"({"name": "Bad", "components": [{"type": "Kinds", "tuning": "data/none.json"}]})",
     "scenes/test.json", "$.objects[0].components[0].tuning", "missing or unreadable asset"},
    {"malformed template",
     R"({"name": "Bad", "components": [{"type": "Kinds", "prefab": "templates/broken.json"}]})",
     "templates/broken.json", "$.name", "line 2, column"},
    {"malformed data asset",
     R"({"name": "Bad", "components": [{"type": "Kinds", "tuning": "data/broken.json"}]})",
     "data/broken.json", "$.level", "line 2, column"},
    {"field naming a malformed data asset",
     R"({"name": "Bad", "components": [{"type": "Kinds", "tuning": "data/broken.json"}]})",
     "scenes/test.json", "$.objects[0].components[0].tuning", "cannot be read: it is malformed"},
    {"errors inside a data asset",
     R"({"name": "Bad", "components": [{"type": "Kinds", "tuning": "data/odd.json"}]})", "data/odd.json",
     "$.level", "expected an integer"},
    {"template instance of a missing file", R"({"template": "templates/none.json"})", "scenes/test.json",
     "$.objects[0].template", "missing or unreadable template"},
    {"template instance adding components", R"({"template": "templates/crate.json", "components": []})",
     "scenes/test.json", "$.objects[0].components", "cannot add components"},
    {"template that contains itself", R"({"template": "templates/loop.json"})", "templates/loop.json", "",
     "contains itself"},
    {"component without a type", R"({"name": "Bad", "components": [{"speed": 1}]})", "scenes/test.json",
     "$.objects[0].components[0]", "a component is an object with a \"type\""},
    {"object that is not an object", R"(42)", "scenes/test.json", "$.objects[0]", "expected an object"},
};

// Loads one scene per row and asks for three things: an error with the expected file, path and
// reason, a log line saying the same, and an intact Fine object after the bad one.
TEST_F(dataLoader, StrictLoadingNamesFileAndPathAndLoadsTheRest) {
    for (const BadCase& k : kBadCases) {
        SCOPED_TRACE(k.what);
        Journal j;
        LogCatcher caught;
        // Each row gets its own engine, so nothing built for one row can satisfy a lookup in the
        // next. Queries in this loop must go through e.
        Engine e;
        e.setSceneSource(std::make_shared<JsonSceneSource>());
        // Rows share file names, and two of them read data/broken.json expecting errors from it.
        // Clearing the cache makes each row start from the files on disk.
        Assets::clearCache();
        write("templates/broken.json", "{\n  \"name\": ,\n}");
        write("templates/crate.json", R"({"name": "Crate", "components": [{"type": "Target"}]})");
        write("templates/loop.json",
              R"({"name": "Loop", "children": [{"template": "templates/loop.json"}]})");
        write("data/broken.json", "{\n  \"level\" 3\n}");
        // Valid JSON with a value of the wrong kind, so the error names the field inside the
        // record file and does not call the file malformed.
        write("data/odd.json", R"({"level": "high"})");
        std::string scene = std::string(R"({"objects": [)") + k.objects +
                            R"(, {"name": "Fine", "id": "fine", "components": [{"type": "Target"}]}]})";
        write("scenes/test.json", scene);
        e.setBuildList({{"test", "scenes/test.json"}});
        // The recent errors are not tied to one engine, so those of the previous row must go
        // before this load.
        clearRecentLoadErrors();
        // The load succeeds despite the error: faults inside objects are reported, and only a
        // scene file that is bad as a whole makes it fail, as ScenesAreCheckedAsAWhole shows.
        EXPECT_TRUE(e.loadSceneNow(0)) << caught.dump();
        // Copied into the fixture's member because errorsText prints from there. The pointer found
        // below points into this copy, so it must not change before the row ends.
        errors = recentLoadErrors();

        const LoadError* found = nullptr;
        // File, path and reason must all match on the same error. An empty jsonPath in the row
        // accepts any path. Other errors may be present, as one fault can be reported in two
        // places.
        for (auto& err : errors)
            if (err.file == k.file && (!*k.jsonPath || err.jsonPath == k.jsonPath) &&
                err.reason.find(k.reason) != std::string::npos)
                found = &err;
        EXPECT_NE(found, nullptr) << errorsText();
        // Skips to the next row, where an ASSERT would leave the test and hide the results of the
        // remaining rows.
        if (!found) continue;
        // The log line names the file and the JSON path too.
        EXPECT_GE(caught.errorsWith({found->file, found->jsonPath, k.reason}), 1u) << caught.dump();

        SceneObject* fine = e.findObject("Fine");
        EXPECT_NE(fine, nullptr);
        if (fine) {
            EXPECT_NE(fine->getComponent<Target>(), nullptr);
        }
        // Bad need not exist, since some rows have no object of that name. Where it does, it must
        // not have gained a Target, which the rows about a missing component depend on.
        if (SceneObject* bad = e.findObject("Bad")) {
            EXPECT_EQ(bad->getComponent<Target>(), nullptr);
        }
        // Runs the partly loaded scene for two frames, so a fault left behind by the load has a
        // chance to show.
        for (int i = 0; i < 2; ++i) e.frame(kFrame);
    }
}

TEST_F(dataLoader, FieldsAfterAnErrorStillLoad) {
    ASSERT_TRUE(loadOnly(R"({"objects": [{"name": "H", "components": [
        {"type": "Kinds", "count": "x", "label": "kept", "nope": 3, "speed": 4},
        {"type": "Target", "hits": 2}]}]})"));
    // Exactly two: the string given for count and the unknown field nope. Neither stops the fields
    // after it or the next component.
    EXPECT_EQ(errors.size(), 2u) << errorsText();
    Kinds* k = find("H")->getComponent<Kinds>();
    // A refused value leaves the field at its default.
    EXPECT_EQ(k->count, 0);
    EXPECT_EQ(k->label, "kept");
    EXPECT_FLOAT_EQ(k->speed, 4);
    EXPECT_EQ(find("H")->getComponent<Target>()->hits, 2);
}

TEST_F(dataLoader, ObjectFlagsAndComponentEnabled) {
    ASSERT_TRUE(loadOnly(R"({"objects": [
        {"name": "Off", "active": false, "components": [{"type": "Target"}],
         "children": [{"name": "UnderOff", "components": [{"type": "Target"}]}]},
        {"name": "On", "components": [{"type": "Target", "enabled": false}]}]})"));
    EXPECT_TRUE(errors.empty()) << errorsText();
    // An inactive object and its children get no hooks yet; a disabled component is created only.
    EXPECT_EQ(journal, (Journal{"On:create"}));
    EXPECT_FALSE(find("On")->getComponent<Target>()->enabled());
    // Taken from the root list, in file order, because find passes over inactive objects.
    SceneObject* off = engine.activeScene().rootObjects()[0];
    EXPECT_EQ(off->name, "Off");
    journal.clear();
    off->setActive(true);
    // Activation runs parent before child, with create directly followed by enable on each. No
    // start appears, as that waits for a frame.
    EXPECT_EQ(journal, (Journal{"Off:create", "Off:enable", "UnderOff:create", "UnderOff:enable"}));
}

// The listener runs while an error is being logged and reads the error list from inside that call.
// This would hang if the list were locked during logging, and would see 0 if the error were logged
// before being recorded.
TEST_F(dataLoader, LogListenersMayReadTheLoadErrors) {
    size_t seen = 0;
    int id = Log::addListener([&](const LogLine& l) {
        if (l.level == LogLevel::Error) seen = recentLoadErrors().size();
    });
    loadOnly(R"({"objects": [{"name": "Bad", "components": [{"type": "Nope"}]}]})");
    // The listener holds a reference to the local seen, so it must be removed before the test
    // returns.
    Log::removeListener(id);
    EXPECT_EQ(seen, 1u);
}

// A template: root with a component that refers into its own tree, a child, a grandchild.
const char* kCrate = R"({"name": "Crate", "position": [0, 1, 0], "rotation": [0, 90, 0],
  "components": [{"type": "Target"}, {"type": "Kinds", "obj": "Lid", "xform": "Crate/Lid/Knob"}],
  "children": [{"name": "Lid", "position": [0, 0.5, 0], "components": [{"type": "Target"}],
                "children": [{"name": "Knob"}]}]})";

// Checks that create and enable run inside instantiate, before it returns, while start waits for
// the next frame.
TEST_F(dataLoader, InstantiateKeepsLocalPlacementUnderTheParentAndRunsHooksAtOnce) {
    write("templates/crate.json", kCrate);
    Template t = loadTemplate("templates/crate.json");
    ASSERT_TRUE(t);
    SceneObject& shelf = SceneObject::create("Shelf");
    shelf.transform().setLocalPosition({10, 0, 0});
    shelf.transform().setLocalRotation(Quaternion::euler(0, 90, 0));
    shelf.transform().setLocalScale({2, 2, 2});

    SceneObject* a = instantiate(t, &shelf.transform());
    ASSERT_NE(a, nullptr);
    // Only Target writes to the journal, so Knob, which has no components, and the Kinds on Crate
    // leave no entries.
    EXPECT_EQ(journal, (Journal{"Crate:create", "Crate:enable", "Lid:create", "Lid:enable"}));
    EXPECT_EQ(a->transform().parent(), &shelf.transform());
    expectNear(a->transform().localPosition(), {0, 1, 0});
    // The shelf's scale doubles the local offset (0, 1, 0) to (0, 2, 0), its turn about y leaves
    // that unchanged, and its position adds 10 on x.
    expectNear(a->transform().position(), {10, 2, 0});
    // The local rotation stays the template's own 90 degrees; the shelf's 90 would show only in
    // the world rotation.
    EXPECT_LT(Quaternion::angle(a->transform().localRotation(), Quaternion::euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(a->scene(), &engine.activeScene());

    // Each copy's references point into that copy.
    SceneObject* b = instantiate(t, &shelf.transform());
    ASSERT_NE(b, nullptr);
    Kinds* ka = a->getComponent<Kinds>();
    Kinds* kb = b->getComponent<Kinds>();
    // Looked up from the copy's own transform, since two copies now hold a Lid and a search of the
    // whole scene could not tell them apart.
    EXPECT_EQ(ka->obj.get(), &a->transform().find("Lid")->object());
    EXPECT_EQ(kb->obj.get(), &b->transform().find("Lid")->object());
    // The template's path "Crate/Lid/Knob" starts with the root's name, while Transform::find
    // starts below the object it is called on.
    EXPECT_EQ(kb->xform.get(), b->transform().find("Lid/Knob"));
    EXPECT_EQ(shelf.transform().childCount(), 2);

    // Drops the create and enable entries of the second copy, so only the frame's hooks remain.
    journal.clear();
    engine.frame(kFrame);
    // Both copies start in the same frame, in the order they were made.
    EXPECT_EQ(journal, (Journal{"Crate:start", "Lid:start", "Crate:start", "Lid:start"}));
    EXPECT_TRUE(log.errorCount() == 0) << log.dump();
}

TEST_F(dataLoader, InstantiateAtAWorldPlacementAndAsARoot) {
    write("templates/crate.json", kCrate);
    Template t = loadTemplate("templates/crate.json");
    SceneObject* root = instantiate(t);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->transform().parent(), nullptr);
    // Without a parent the template's local position is also its world position.
    expectNear(root->transform().position(), {0, 1, 0});

    SceneObject& shelf = SceneObject::create("Shelf");
    shelf.transform().setLocalPosition({10, 0, 0});
    SceneObject* placed = instantiate(t, {1, 2, 3}, Quaternion::identity(), &shelf.transform());
    ASSERT_NE(placed, nullptr);
    expectNear(placed->transform().position(), {1, 2, 3});
    // The given placement is in world space and replaces the template's position. The shelf is
    // only moved, not turned or scaled, so the local x is 1 - 10 = -9.
    expectNear(placed->transform().localPosition(), {-9, 2, 3});
}

TEST_F(dataLoader, InstantiateUnderAnInactiveParentWaits) {
    write("templates/crate.json", kCrate);
    SceneObject& shelf = SceneObject::create("Shelf");
    // Must come before instantiate, as the parent's state at that moment decides whether the hooks
    // run.
    shelf.setActive(false);
    SceneObject* a = instantiate(loadTemplate("templates/crate.json"), &shelf.transform());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(journal.empty());
    shelf.setActive(true);
    EXPECT_EQ(journal, (Journal{"Crate:create", "Crate:enable", "Lid:create", "Lid:enable"}));
}

TEST_F(dataLoader, AnEmptyTemplateInstantiatesNothing) {
    write("templates/broken.json", "{\n  \"name\" 1\n}");
    Template t = loadTemplate("templates/broken.json");
    EXPECT_FALSE(t);
    // A template that could not be read yields null, and the object count below shows that no
    // partial tree is left in the scene.
    EXPECT_EQ(instantiate(t), nullptr);
    EXPECT_GE(log.errorsWith({"templates/broken.json", "line 2, column"}), 1u) << log.dump();
    // The empty template still knows its path, so the error from instantiate can name the file at
    // fault.
    EXPECT_GE(log.errorsWith({"instantiate", "templates/broken.json"}), 1u) << log.dump();
    EXPECT_EQ(engine.activeScene().objectCount(), 0u);
}

TEST_F(dataLoader, TemplateInstanceNodeTakesOverrides) {
    write("templates/crate.json", kCrate);
    ASSERT_TRUE(loadOnly(R"({"objects": [
        {"name": "Yard", "children": [
            {"template": "templates/crate.json", "name": "Crate2", "id": "c2", "position": [5, 0, 0]}]},
        {"template": "templates/crate.json", "active": false},
        {"name": "Pointer", "components": [{"type": "Kinds", "obj": "c2", "xform": "Yard/Crate2/Lid/Knob",
                                            "target": "Crate2"}]}]})"));
    EXPECT_TRUE(errors.empty()) << errorsText();
    SceneObject* c2 = find("Crate2");
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->transform().parent(), &find("Yard")->transform());
    // The override replaces the template's position as a whole: the result is (5, 0, 0), with no
    // trace of the template's y of 1.
    expectNear(c2->transform().localPosition(), {5, 0, 0});
    // What the instance does not override stays as the template has it.
    EXPECT_LT(Quaternion::angle(c2->transform().localRotation(), Quaternion::euler(0, 90, 0)), 0.01f);
    Transform* lid = c2->transform().find("Lid");
    ASSERT_NE(lid, nullptr);
    expectNear(lid->localPosition(), {0, 0.5f, 0});
    // The template's "Lid" resolves within its own instance, although the scene holds a second
    // crate with a Lid of its own.
    EXPECT_EQ(c2->getComponent<Kinds>()->obj.get(), &lid->object());

    Kinds* p = find("Pointer")->getComponent<Kinds>();
    // The id and the new name belong to the instance, so objects elsewhere in the scene can refer
    // to it by either, and paths run through the new name.
    EXPECT_EQ(p->obj.get(), c2);
    EXPECT_EQ(p->xform.get(), lid->find("Knob"));
    EXPECT_EQ(p->target.get(), c2->getComponent<Target>());

    // The second instance keeps the template's name and is inactive.
    SceneObject* second = engine.activeScene().rootObjects()[1];
    EXPECT_EQ(second->name, "Crate");
    EXPECT_FALSE(second->activeSelf());
    // One crate was renamed and the other is inactive, so no active object is called Crate.
    EXPECT_EQ(find("Crate"), nullptr);
}

// Separates a file that is no scene at all, where the load returns false, from a scene with an
// unknown extra field, which is reported but still loads.
TEST_F(dataLoader, ScenesAreCheckedAsAWhole) {
    struct Case {
        const char* what;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"not an object", "[1, 2]", "a scene file is"},
        {"no objects", R"({"things": []})", "a scene file is"},
        {"malformed", "{\n  \"objects\": [\n    {\"name\": }\n  ]\n}", "line 3, column"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LogCatcher caught;
        Engine e;
        e.setSceneSource(std::make_shared<JsonSceneSource>());
        write("scenes/bad.json", k.text);
        e.setBuildList({{"bad", "scenes/bad.json"}});
        EXPECT_FALSE(e.loadSceneNow(0));
        // Exactly one log line for a refused file, so the same failure is not reported again
        // further up.
        EXPECT_EQ(caught.errorsWith({"scenes/bad.json", k.reason}), 1u) << caught.dump();
        // After a failed load the engine still has its initial scene, with nothing from the file
        // in its place.
        EXPECT_EQ(e.activeScene().name(), "Untitled");
    }
    // Unknown top-level fields are reported, the objects still load.
    ASSERT_TRUE(loadOnly(R"({"objects": [{"name": "A"}], "lights": 3})"));
    EXPECT_NE(errorAt("scenes/test.json", "$.lights"), nullptr) << errorsText();
    EXPECT_NE(find("A"), nullptr);
}

// A ".." is fine while the path stays at or below the assets folder: "scenes/../data/x.json" goes
// up one level and down again, but "scenes/../../x" ends one level above it.
TEST_F(dataLoader, AssetPathsStayInsideTheAssetsFolder) {
    struct Case {
        const char* path;
        bool ok;
    };
    const Case cases[] = {
        {"scenes/a.json", true},
        {"./scenes/a.json", true},
        {"scenes/../data/x.json", true},
        {"../x.json", false},
        {"scenes/../../x", false},
        {"/abs/x.json", false},
        {"", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        std::string why;
        // None of these files has been written, so resolve judges the path alone. It answers in
        // two ways that must agree: a path with no reason, or an empty path with a reason.
        auto p = Assets::resolve(k.path, why);
        EXPECT_EQ(!p.empty(), k.ok) << why;
        EXPECT_EQ(why.empty(), k.ok);
    }
    write("data/x.json", "{}");
    EXPECT_TRUE(Assets::exists("data/x.json"));
    EXPECT_FALSE(Assets::exists("data/y.json"));
    EXPECT_FALSE(Assets::exists("../data/x.json"));
}

TEST_F(dataLoader, AFoldersListHoldsItsFilesOfTheKindAtAnyDepthSorted) {
    write("resources/b.json", "{}");
    write("resources/a.json", "{}");
    write("resources/deep/c.json", "{}");
    write("resources/notes.txt", "");
    write("elsewhere/d.json", "{}");
    // Written as b, then a, so the sorted result cannot come from the order of writing. The text
    // file and the file in the other folder must be left out.
    EXPECT_EQ(Assets::list("resources", ".json"),
              (std::vector<std::string>{"resources/a.json", "resources/b.json", "resources/deep/c.json"}));
    // The leading "./" and the trailing slash are dropped, so the results have the same form as
    // paths listed from the parent folder.
    EXPECT_EQ(Assets::list("./resources/deep/", ".json"),
              (std::vector<std::string>{"resources/deep/c.json"}));
    // A missing folder and one outside the assets folder both give an empty list, so a caller
    // cannot tell them from an empty folder by the result.
    EXPECT_TRUE(Assets::list("missing", ".json").empty());
    EXPECT_TRUE(Assets::list("../resources", ".json").empty());
}

TEST_F(dataLoader, BuildListFile) {
    write("scenes/build.json", R"({"scenes": ["scenes/Menu.json", "scenes/Level1.json"]})");
    std::vector<SceneInfo> list;
    std::string why;
    ASSERT_TRUE(Assets::readBuildList("scenes/build.json", list, why)) << why;
    ASSERT_EQ(list.size(), 2u);
    // The scene's name is its file name without folder or extension.
    EXPECT_EQ(list[1].name, "Level1");
    EXPECT_EQ(list[1].path, "scenes/Level1.json");
    write("scenes/bad.json", R"({"scenes": [1]})");
    // An entry that is not a string makes the whole read fail, and the reason names the build list
    // file.
    EXPECT_FALSE(Assets::readBuildList("scenes/bad.json", list, why));
    EXPECT_NE(why.find("scenes/bad.json"), std::string::npos);
}

}  // namespace
}  // namespace rut::test
