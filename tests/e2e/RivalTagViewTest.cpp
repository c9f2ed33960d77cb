// Where the rival's name tag is drawn, read from a headless run's trace: on the screen and clear of
// every control the player can tap, the whole run long, in portrait and in landscape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/GameBinary.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Rectangles are x, y, width, height, and the comparisons are strict, so two that only share an
// edge do not overlap. With [0,0,10,10] and [10,0,5,5] the test 10 < 0 + 10 fails and the result
// is false.
bool overlap(const json& a, const json& b) {
    const double ax = a[0], ay = a[1], aw = a[2], ah = a[3], bx = b[0], by = b[1], bw = b[2], bh = b[3];
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

class RivalTagView : public ::testing::TestWithParam<const char*> {};

TEST_P(RivalTagView, TheTagStaysOnTheScreenAndOffEveryControl) {
    const std::string size = GetParam();
    // The window size is part of the directory name, so the portrait and landscape runs cannot
    // read each other's trace.
    const fs::path dir = fs::path(::testing::TempDir()) / ("ruttrack-tag-" + size);
    fs::remove_all(dir);
    const e2etest::RunResult r =
        e2etest::runGame("--headless --autopilot --seconds 35 --size " + size + " --data-dir " +
                         (dir / "data").string() + " --trace " + (dir / "t.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.out;
    // The size string is split at the 'x': "540x960" gives w = 540 and h = 960, the limits the
    // tag's right and bottom edges are held to.
    const double w = std::stod(size.substr(0, size.find('x'))),
                 h = std::stod(size.substr(size.find('x') + 1));
    int drawn = 0;
    std::ifstream in(dir / "t.jsonl");
    for (std::string line; std::getline(in, line);) {
        const json l = json::parse(line);
        // Lines without a drawn tag are passed over and not counted, so the checks below cover
        // only lines that carry its rectangle.
        if (!l.contains("rival") || !l["rival"].contains("tag") || !l["rival"]["tag"].contains("rect"))
            continue;
        const json& tag = l["rival"]["tag"]["rect"];
        ++drawn;
        EXPECT_TRUE(tag[0] >= 0 && tag[1] >= 0 && double(tag[0]) + double(tag[2]) <= w &&
                    double(tag[1]) + double(tag[3]) <= h)
            << "frame " << l["frame"] << " tag " << tag.dump();
        for (const auto& [name, e] : l["ui"].items()) {
            if (!e.value("interactable", false) || !e.contains("rect")) continue;
            const json& c = e["rect"];
            // At 540x960 the limit is 0.5 * 540 * 960 = 259200 square pixels. A control that large
            // would cover the tag wherever it stood.
            if (double(c[2]) * double(c[3]) >= 0.5 * w * h) continue;  // the whole-screen tap to start
            EXPECT_FALSE(overlap(tag, c)) << "frame " << l["frame"] << ": the tag " << tag.dump() << " over "
                                          << name << " " << c.dump();
        }
    }
    // Without this count a run that never drew the tag would pass, since the checks inside the
    // loop would not have run.
    EXPECT_GT(drawn, 600) << "the tag is drawn through the run";
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(e2e, RivalTagView, ::testing::Values("540x960", "960x540"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
