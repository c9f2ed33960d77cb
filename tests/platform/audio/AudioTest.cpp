// What the game's sounds leave behind: the record a trace shows, and the calls an output gets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

namespace {

using Heard = std::vector<std::string>;

struct Recorder : rut::AudioOutput {
    std::vector<std::string> calls;
    void play(const std::string& s, float v) override {
        calls.push_back("play " + s + " " + std::to_string(v));
    }
    void loop(const std::string& s, float v, float p) override {
        calls.push_back("loop " + s + " " + std::to_string(v) + " " + std::to_string(p));
    }
    void stopLoop(const std::string& s) override { calls.push_back("stop " + s); }
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { rut::Audio::reset(); }
    void TearDown() override {
        rut::Audio::setOutput(nullptr);
        rut::Audio::reset();
    }
};

TEST_F(AudioTest, TheRecordListsOneShotsOnceAndLoopsOnEveryLineWhileTheyPlay) {
    rut::Audio::play("coin");
    rut::Audio::play("coin");
    rut::Audio::loop("engine", 0.5f, 1.2f);
    EXPECT_EQ(rut::Audio::takeHeard(), (Heard{"coin", "coin", "engine"}));
    // Still playing: listed again, though nothing new started.
    EXPECT_EQ(rut::Audio::takeHeard(), (Heard{"engine"}));
    // Steering a playing loop is no new entry.
    rut::Audio::loop("engine", 0.9f, 1.8f);
    rut::Audio::play("win");
    EXPECT_EQ(rut::Audio::takeHeard(), (Heard{"win", "engine"}));
    // A loop that stopped is heard on the line it stopped in, then no more.
    rut::Audio::stopLoop("engine");
    EXPECT_EQ(rut::Audio::takeHeard(), (Heard{"engine"}));
    EXPECT_EQ(rut::Audio::takeHeard(), Heard{});
    EXPECT_FALSE(rut::Audio::looping("engine"));
}

TEST_F(AudioTest, AnOutputHearsEveryCallWithVolumeAndPitchKeptInRange) {
    auto out = std::make_shared<Recorder>();
    rut::Audio::loop("music", 0.3f);  // before the output: it starts once attached
    rut::Audio::setOutput(out);
    rut::Audio::play("bump", 3.0f);
    rut::Audio::loop("engine", -1.0f, 99.0f);
    rut::Audio::stopLoop("nothing");  // never started: no call
    rut::Audio::stopAll();
    EXPECT_EQ(out->calls,
              (std::vector<std::string>{"loop music 0.300000 1.000000", "play bump 1.000000",
                                        "loop engine 0.000000 4.000000", "stop music", "stop engine"}));
}

}  // namespace
