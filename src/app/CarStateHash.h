#pragma once
#include <cstdint>
#include <vector>

// A running hash of the player's car, taken once a frame: the frame number and every body of the
// truck (position, rotation, velocity, spin), bit for bit. Two drives that hash alike drove alike.
class CarStateHash {
public:
    // Adds this frame's state; a frame without a car in play adds nothing.
    void addFrame();
    uint64_t value() const { return hash_; }

    // An autopilot drive on the game's engine in this process (the real content under the assets
    // root, a fresh store in memory, the given seed), hashed run by run.
    struct Pass {
        std::vector<uint64_t> runs;  // each run's own hash, in play order
        uint64_t whole = 0;          // every frame of the drive
        long long frames = 0;
        bool finished = false;  // it drove the runs asked for (or the whole pass) before the frame limit
    };
    // `runs`: stop after this many runs; 0 drives one whole pass through the play order.
    static Pass ofAutopilotPass(int runs, uint32_t seed);

private:
    uint64_t hash_ = 1469598103934665603ull;
};
