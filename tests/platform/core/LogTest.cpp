/*
 * Writes lines to the static log and reads them back by sequence number or through a listener. The
 * log outlives each test, so expectations are relative to the last number seen or follow a cleared
 * history. Echo is turned off around each test and on again afterwards.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rut {
namespace {

class coreLog : public testing::Test {
protected:
    void SetUp() override { Log::setEcho(false); }
    void TearDown() override { Log::setEcho(true); }
};

TEST_F(coreLog, SinceReturnsLinesAfterSeqOldestFirst) {
    const uint64_t start = Log::lastSeq();
    EXPECT_TRUE(Log::since(start).empty());
    Log::diagnostic("one");
    Log::warning("two");
    Log::error("three");
    EXPECT_EQ(Log::lastSeq(), start + 3);

    const auto all = Log::since(start);
    // Stops the test on a wrong size, before the loop indexes the three-element tables.
    ASSERT_EQ(all.size(), 3u);
    const LogLevel levels[] = {LogLevel::Diagnostic, LogLevel::Warning, LogLevel::Error};
    const char* texts[] = {"one", "two", "three"};
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].seq, start + 1 + i);
        EXPECT_EQ(all[i].level, levels[i]);
        EXPECT_EQ(all[i].text, texts[i]);
    }
    // The bound is exclusive: asking for lines after start + 2 yields just the one numbered start
    // + 3.
    const auto tail = Log::since(start + 2);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].text, "three");
    EXPECT_TRUE(Log::since(Log::lastSeq()).empty());
}

// Clearing drops the stored lines but not the counter, so a reader holding an old number neither
// misses nor repeats later lines.
TEST_F(coreLog, ClearHistoryKeepsSequenceMonotonic) {
    Log::diagnostic("before");
    const uint64_t before = Log::lastSeq();
    Log::clearHistory();
    EXPECT_TRUE(Log::since(0).empty());
    Log::write(LogLevel::Warning, "after");
    const auto lines = Log::since(0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].seq, before + 1);
    EXPECT_EQ(lines[0].text, "after");
}

TEST_F(coreLog, ListenersSeeLinesUntilRemoved) {
    std::vector<std::string> heard;
    const int id = Log::addListener([&](const LogLine& line) { heard.push_back(line.text); });
    Log::warning("heard");
    // The callback refers to a local vector, so it must be unregistered before the test returns.
    Log::removeListener(id);
    Log::warning("unheard");
    EXPECT_EQ(heard, std::vector<std::string>{"heard"});
    EXPECT_STREQ(Log::levelName(LogLevel::Error), "error");
}

}  // namespace
}  // namespace rut
