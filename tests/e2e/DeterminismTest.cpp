// The simulation is repeatable: the same drive gives the same car, bit for bit.
#include <gtest/gtest.h>

#include "app/CarStateHash.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"

namespace {

// Two autopilot drives through levels 1 to 3 in one process, the second on a fresh engine after the
// first, hash alike run by run: nothing the car does hangs on the clock, on threads, on the order of
// a hash map or on what an earlier drive left behind.
TEST(Determinism, TwoAutopilotDrivesThroughTheFirstThreeLevelsHashAlike) {
    rut::Log::setEcho(false);
    rut::Assets::setRoot(RUT_ASSETS_DIR);
    const CarStateHash::Pass a = CarStateHash::ofAutopilotPass(3, 1);
    const CarStateHash::Pass b = CarStateHash::ofAutopilotPass(3, 1);
    rut::Log::setEcho(true);
    ASSERT_TRUE(a.finished) << "the first drive ended three runs within the frame limit";
    ASSERT_TRUE(b.finished);
    ASSERT_EQ(a.runs.size(), 3u);
    // Each run saw a car of its own: the hashes are neither empty nor alike.
    EXPECT_NE(a.runs[0], CarStateHash{}.value());
    EXPECT_NE(a.runs[0], a.runs[1]);
    EXPECT_NE(a.runs[1], a.runs[2]);
    EXPECT_EQ(a.runs, b.runs);
    EXPECT_EQ(a.whole, b.whole);
    EXPECT_EQ(a.frames, b.frames);
}

}  // namespace
