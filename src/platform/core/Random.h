#pragma once
#include <cstdint>

namespace rut {

// The game's random source: one seeded generator, so headless runs repeat exactly.
class Random {
public:
    static void initState(uint64_t seed);
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    static float value();
};

}  // namespace rut
