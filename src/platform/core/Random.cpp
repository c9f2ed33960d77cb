#include "platform/core/Random.h"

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
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(gen());
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    double u = static_cast<double>(gen()() >> 11) * (1.0 / 9007199254740991.0);
    return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * u);
}

float Random::value() { return range(0.0f, 1.0f); }

}  // namespace rut
