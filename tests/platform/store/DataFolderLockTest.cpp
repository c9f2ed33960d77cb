#include "platform/store/DataFolderLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// One holder at a time; the refusal names the folder, and the folder is free again once let go.
TEST(DataFolderLock, OneHolderAtATime) {
    const fs::path dir = fs::path(testing::TempDir()) / ("rut-lock-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string why;
    auto first = rut::DataFolderLock::acquire(dir.string(), why);
    ASSERT_NE(first, nullptr) << why;
    auto second = rut::DataFolderLock::acquire(dir.string(), why);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(why.find("another instance"), std::string::npos) << why;
    EXPECT_NE(why.find(dir.string()), std::string::npos) << why;
    first.reset();
    why.clear();
    EXPECT_NE(rut::DataFolderLock::acquire(dir.string(), why), nullptr) << why;
    // A folder that cannot hold the lock file is a refusal too, not a crash.
    EXPECT_EQ(rut::DataFolderLock::acquire((dir / "missing").string(), why), nullptr);
    EXPECT_NE(why.find("missing"), std::string::npos) << why;
    fs::remove_all(dir);
}

}  // namespace
