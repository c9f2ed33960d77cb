// A clip file read straight from its text gives the clip the general reader gives, and anything
// outside the plain form is left to the general reader, which reports it as ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace rut {
namespace {

// Parses the text to a Json tree and lets the type's field table fill the clip, which gives the
// reference result the direct reader is held to. Problems land in the caller's `errors`, so a
// caller must check that it is empty before treating the returned clip as a reference.
AnimationClip generalRead(const std::string& text, std::vector<LoadError>& errors) {
    AnimationClip c;
    LoadContext ctx("clips/x.json", errors);
    readRecord(&c, typeInfoOf<AnimationClip>(), Json::parse(text), ctx, {"type"});
    return c;
}

// False has two meanings: the type has no direct reader, or it has one that declined the text. The
// agreement tests assert true, which rules out the first.
bool directRead(const std::string& text, AnimationClip& c) {
    const TypeInfo& info = typeInfoOf<AnimationClip>();
    return info.directRead && info.directRead(&c, text);
}

// Compares exactly, with no tolerance, because both readers must round each decimal to the same
// value. Equality does treat -0.0 and 0.0 as the same, so a lost sign on zero goes unnoticed here.
void expectSameKeys(const std::vector<VectorKey>& a, const std::vector<VectorKey>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time);
        EXPECT_EQ(a[i].value.x, b[i].value.x);
        EXPECT_EQ(a[i].value.y, b[i].value.y);
        EXPECT_EQ(a[i].value.z, b[i].value.z);
    }
}

// Rotation keys are compared in place because their values have a `w`, which expectSameKeys does
// not look at. The size assertions come before the indexing they protect; a failed one leaves only
// the helper it stands in, and the caller carries on.
void expectSameClip(const AnimationClip& got, const AnimationClip& want) {
    EXPECT_EQ(got.frameRate, want.frameRate);
    EXPECT_EQ(got.length, want.length);
    ASSERT_EQ(got.tracks.size(), want.tracks.size());
    for (size_t t = 0; t < want.tracks.size(); ++t) {
        const TransformTrack &g = got.tracks[t], &w = want.tracks[t];
        EXPECT_EQ(g.path, w.path);
        expectSameKeys(g.position, w.position);
        expectSameKeys(g.scale, w.scale);
        ASSERT_EQ(g.rotation.size(), w.rotation.size());
        for (size_t i = 0; i < w.rotation.size(); ++i) {
            EXPECT_EQ(g.rotation[i].time, w.rotation[i].time);
            EXPECT_EQ(g.rotation[i].value.x, w.rotation[i].value.x);
            EXPECT_EQ(g.rotation[i].value.y, w.rotation[i].value.y);
            EXPECT_EQ(g.rotation[i].value.z, w.rotation[i].value.z);
            EXPECT_EQ(g.rotation[i].value.w, w.rotation[i].value.w);
        }
    }
}

TEST(ClipDirectRead, GivesTheClipTheGeneralReaderGives) {
    // Between them the cases cover a rotation key with three or four numbers after its time, keys
    // in any order, odd whitespace, absent fields, and numbers that are hard to round. 16777217,
    // for one, is 2^24 + 1, the first whole number a 32-bit float cannot hold.
    const char* cases[] = {
        R"({"type": "AnimationClip", "frameRate": 10, "length": 80.2, "tracks": [
             {"path": "Car", "position": [[0, 3.0, 0.5, 0.0], [0.1, 3.0, 0.44123304, 0.0002]],
              "rotation": [[0, 0, 90, 0], [0.1, 0.1, 0.2, 0.3, 0.9]]},
             {"path": "Car/Wheels/FrontLeft", "scale": [[1e-3, -0, 1E+2, -2.5e-7]]}]})",
        "{\"tracks\":[],\"frameRate\":30}\n",
        "\t{ \"length\" : 0.1000000000000000055511151231257827 , \"tracks\" : [ { } ] }\r\n",
        R"({"tracks": [{"path": "", "position": [], "rotation": [], "scale": []}]})",
        R"({"frameRate": 12345678901234, "tracks": [{"position": [[3.4028235e38, 1.17549435e-38, 1e-45, 123456789]]}]})",
        R"({"tracks": [{"position": [[0.1, -0.0002, 0.30000000000000004, 123456789012345],
                                     [1.0000000000000000000000001, 0.000000000000000000000000123, -0.0, 99999999.5],
                                     [1.17549435082228750797e-38, 3.40282356779733661637e38, 16777217, 0.1e1],
                                     [123456.7890123456, 0.99999999999999999, 1.5E-300, 2.9999999]]}]})",
        "{}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::vector<LoadError> errors;
        const AnimationClip want = generalRead(text, errors);
        ASSERT_TRUE(errors.empty());
        // A new clip for each case: fields the text omits, all of them for `{}`, must keep the
        // same defaults in both clips.
        AnimationClip got;
        ASSERT_TRUE(directRead(text, got));
        expectSameClip(got, want);
    }
}

TEST(ClipDirectRead, ReadsTheGamesClipsAsTheGeneralReaderDoes) {
    // Counts the clips really compared, so that a folder where every file is skipped fails the
    // test instead of passing it.
    int read = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(RUT_ASSETS_DIR) / "clips")) {
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().string());
        // Binary mode hands both readers the file's bytes unchanged, line endings included.
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        if (Json::parse(ss.str()).value("type", "") != AnimationClip::kTypeName) continue;  // override sets
        std::vector<LoadError> errors;
        const AnimationClip want = generalRead(ss.str(), errors);
        ASSERT_TRUE(errors.empty());
        AnimationClip got;
        ASSERT_TRUE(directRead(ss.str(), got));
        expectSameClip(got, want);
        ++read;
    }
    EXPECT_GT(read, 0);
}

// Each of these the general reader reads with an error, or reads in a way the direct reader does
// not copy (escapes, duplicates, integers too long for a double): they must reach it.
TEST(ClipDirectRead, LeavesEverythingElseToTheGeneralReader) {
    // Several cases sit just past a form accepted above. A position key needs exactly four
    // numbers, so three and five are both declined. 1234567890123456789 is beyond 2^53
    // (9007199254740992), up to which a double holds every integer, while 123456789012345 is below
    // it and is read directly.
    const char* cases[] = {
        R"({"type": "Curve", "tracks": []})",
        R"({"tracks": [], "speed": 2})",
        R"({"tracks": [{"path": "Car", "colour": []}]})",
        R"({"tracks": [{"position": [[0, 1, 2]]}]})",
        R"({"tracks": [{"position": [[0, 1, 2, 3, 4]]}]})",
        R"({"tracks": [{"rotation": [[0, 1, 2, 3, 4, 5]]}]})",
        R"({"tracks": [{"position": [[0, 1, "2", 3]]}]})",
        R"({"tracks": [{"position": [[0, 1, 2, 3],]}]})",
        R"({"tracks": [{"position": [[01, 1, 2, 3]]}]})",
        R"({"tracks": [{"position": [[.5, 1, 2, 3]]}]})",
        R"({"tracks": [{"position": [[1., 1, 2, 3]]}]})",
        R"({"tracks": [{"position": [[+1, 1, 2, 3]]}]})",
        R"({"tracks": [{"position": [[1e999, 1, 2, 3]]}]})",
        R"({"tracks": [{"position": [[1234567890123456789, 1, 2, 3]]}]})",
        R"({"tracks": [{"path": "Car\/Body"}]})",
        "{\"tracks\": [{\"path\": \"Ca\xc3\xa9r\"}]}",
        R"({"frameRate": 10, "frameRate": 20})",
        R"({"tracks": []} x)",
        R"({"tracks": [])",
        R"({"frameRate": null})",
        R"([])",
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        AnimationClip c;
        // Only the refusal is checked; what a declined read leaves in `c` is not, so callers
        // should not rely on it.
        EXPECT_FALSE(directRead(text, c));
    }
}

}  // namespace
}  // namespace rut
