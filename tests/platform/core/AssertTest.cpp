// The engine's invariant checks: on in the sanitizer and fuzz builds, compiled out elsewhere.
#include <gtest/gtest.h>

#include "platform/core/Assert.h"

namespace {

#if RUT_ASSERTIONS
TEST(coreAssert, ABrokenInvariantStopsTheProgramNamingItAndWhere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int parts = 2;
    EXPECT_DEATH(RUT_ASSERT(parts == 3, "a body has three parts"),
                 "AssertTest.cpp:[0-9]+: engine invariant broken: a body has three parts \\(parts == 3\\)");
    int evaluated = 0;
    RUT_ASSERT(++evaluated == 1, "a held invariant goes on");
    EXPECT_EQ(evaluated, 1);
}
#else
TEST(coreAssert, OffTheConditionIsNeverEvaluated) {
    int evaluated = 0;
    RUT_ASSERT(++evaluated == 5, "never looked at");
    EXPECT_EQ(evaluated, 0);
}
#endif

}  // namespace
