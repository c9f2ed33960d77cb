#pragma once
#include <string>
#include <vector>

#include "platform/core/Vector3.h"

// The effects that answer the player: a burst of particles where something happened (mud thrown
// up, a water sheet, dust, a crash, a coin's sparkle, the finish's confetti). Every burst is
// recorded, drawn or not, so headless runs and tests see what the player would have seen.
enum class FxKind { Mud, Water, Dust, Crash, Coin, Finish };

class FxMngr {
public:
    static const char* name(FxKind kind);
    // A recorded burst with its particles at `at`.
    static void Burst(FxKind kind, const rut::Vector3& at);
    // A few particles of the kind's look, not recorded: spray that goes on while the car wades.
    static void Spray(FxKind kind, const rut::Vector3& at, int count);
    // Bursts started since the previous call, in order, by name.
    static std::vector<std::string> takeBursts();
    static void reset();
};
