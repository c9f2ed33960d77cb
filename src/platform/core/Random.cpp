#include "platform/core/Random.h"

#include <algorithm>
#include <random>

namespace rut {
namespace {
std::mt19937_64& gen() {
    static std::mt19937_64 g(0x52757474u);
    return g;
}
}  // namespace

void Random::initState(uint64_t seed) { gen().seed(seed); }

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // mt19937_64 yields the same bits everywhere, but std::uniform_int_distribution maps them
    // differently in each standard library; this mapping is fixed so a seed replays on every build.
    const auto span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Draws below 2^64 mod span would favour the low values.
    const uint64_t reject = (0 - span) % span;
    uint64_t r = gen()();
    while (r < reject) r = gen()();
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    const double u = static_cast<double>(gen()() >> 11) * (1.0 / 9007199254740991.0);
    // In double the width cannot overflow; the clamp keeps rounding to float inside the bounds.
    const double v = minInclusive + (static_cast<double>(maxInclusive) - minInclusive) * u;
    return std::clamp(static_cast<float>(v), minInclusive, maxInclusive);
}

float Random::value() { return range(0.0f, 1.0f); }

}  // namespace rut
