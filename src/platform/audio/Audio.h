#pragma once
#include <memory>
#include <string>
#include <vector>

namespace rut {

// Where sounds go: a sound card (AudioDevice) in a window, nowhere headless.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void play(const std::string& sound, float volume) = 0;
    // Starts the loop, or changes its volume and pitch while it plays.
    virtual void loop(const std::string& sound, float volume, float pitch) = 0;
    virtual void stopLoop(const std::string& sound) = 0;
};

// The game's sounds, by name: "coin" is the file "sounds/coin.wav" (or .ogg) under the assets. Every start is
// recorded whether or not an output is attached, so headless runs and tests can see what a player
// would have heard.
class Audio {
public:
    static void play(const std::string& sound, float volume = 1.0f);
    // A looping voice, one per name: the first call starts it, later calls steer it. Pitch 1 is the
    // file's own; 2 an octave up.
    static void loop(const std::string& sound, float volume, float pitch = 1.0f);
    static void stopLoop(const std::string& sound);
    static void stopAll();
    static bool looping(const std::string& sound);
    // While paused the loops fall silent (and are still steered), to sound again on resume; one-shots
    // (a button's click) still play.
    static void setPaused(bool paused);
    static bool paused();

    // One-shots started since the previous call, then the loops that played in between (each once,
    // in the order they started).
    static std::vector<std::string> takeHeard();

    static void setOutput(std::shared_ptr<AudioOutput> out);
    // Forgets the record and the loops; the output stays.
    static void reset();
};

}  // namespace rut
