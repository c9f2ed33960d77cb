#pragma once
#include <functional>
#include <string>

namespace rut {

// Stand-in for the device's haptics package: preset patterns. Where a gamepad is attached the
// window plays them as rumble through the player it installs.
class Haptics {
public:
    enum class Pattern { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact };
    static void play(Pattern p);
    static void setPlayer(std::function<void(Pattern)> player);
    static int playCount();
    static Pattern lastPattern();
    static void reset();
    static const char* name(Pattern p);
};

}  // namespace rut
