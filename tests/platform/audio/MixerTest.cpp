// What leaves for the sound card, captured by SDL's disk driver: coins stacked on a loud engine
// stay at or below -1 dBFS, and are still heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/data/Assets.h"

namespace {

namespace fs = std::filesystem;

// Plays what `play` starts on a sound card whose output goes to a file, and returns that output.
template <class Play>
std::vector<int16_t> capture(Play play) {
    // One file a test: ctest runs them side by side.
    const fs::path file =
        fs::path(::testing::TempDir()) /
        ("ruttrack-mixer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         ".raw");
    fs::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    rut::Assets::setRoot(RUT_ASSETS_DIR);
    {
        std::string why;
        auto d = rut::AudioDevice::open(why);
        EXPECT_TRUE(d) << why;
        if (d) play(*d);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> samples;
    for (int16_t s; in.read(reinterpret_cast<char*>(&s), sizeof s);) samples.push_back(s);
    fs::remove(file);
    return samples;
}

double peakDbfs(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return 20 * std::log10(std::max(1, peak) / 32768.0);
}

void wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(AudioMixer, CoinsStackedOnTheEngineNeverPassMinusOneDecibelOfFullScale) {
    const std::vector<int16_t> out = capture([](rut::AudioDevice& d) {
        d.loop("engine", 1.0f, 2.2f);
        wait(150);
        // A row of coins a few milliseconds apart, as a player scoops them up, and a crash on top.
        for (int i = 0; i < 8; ++i) {
            d.play("coin", 1.0f);
            wait(4);
        }
        d.play("crash", 1.0f);
        d.play("splash_water", 1.0f);
        wait(600);
    });
    ASSERT_GT(out.size(), 44100u) << "half a second of stereo at least";
    EXPECT_LE(peakDbfs(out), -1.0);
    EXPECT_GT(peakDbfs(out), -6.0) << "the stack is heard, not squashed to a whisper";
}

TEST(AudioMixer, TheMusicDecodesFromItsOggFile) {
    ASSERT_TRUE(fs::exists(fs::path(RUT_ASSETS_DIR) / "sounds/music.ogg"));
    const std::vector<int16_t> out = capture([](rut::AudioDevice& d) {
        d.loop("music", 1.0f, 1.0f);
        wait(500);
    });
    ASSERT_GT(out.size(), 22050u);
    EXPECT_GT(peakDbfs(out), -20.0);
}

}  // namespace
