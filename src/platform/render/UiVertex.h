#pragma once
#include <cstdint>

namespace rut {

// The UI's vertex: drawable pixels with the origin at the top left, a texture coordinate, a packed colour.
struct UiVertex {
    float x, y, u, v;
    uint32_t color;
};

// How the shaders read the bound texture.
enum TextureMode { kColorTexture = 0, kCoverageTexture = 1, kSoftDot = 2 };

}  // namespace rut
