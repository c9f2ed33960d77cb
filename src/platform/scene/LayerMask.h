/*
 * Keeps a set of layers as the bits of one 32-bit word, so membership tests and comparisons are
 * plain integer operations.
 */
#pragma once
#include <cstdint>
#include <initializer_list>

namespace rut {

// A set of layers (0 to 31), one bit each.
struct LayerMask {
    uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    // Numbers outside 0 to 31 are dropped and repeats merge: of({0, 3, 3, 40}) gives value 9.
    static constexpr LayerMask of(std::initializer_list<int> layers) {
        LayerMask m;
        for (int l : layers)
            if (l >= 0 && l < 32) m.value |= 1u << l;
        return m;
    }
    static constexpr LayerMask all() { return LayerMask(0xffffffffu); }
    constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace rut
