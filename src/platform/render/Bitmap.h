#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rut {

// An 8-bit RGBA image, top row first.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* pixel(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

// The largest image read, a side; the game's own are 256 x 256 at most. Checked from the header,
// before anything is decoded.
inline constexpr int kMaxImageSide = 4096;
inline constexpr size_t kMaxImageFileBytes = size_t{64} << 20;
bool imageSizeAllowed(int width, int height);

// PNG, JPEG and the other formats stb_image reads.
bool loadBitmap(const std::string& path, Bitmap& out, std::string& error);
bool loadBitmapFromMemory(const std::string& bytes, Bitmap& out, std::string& error);
// The next level of a mipmap chain: half the size (at least 1), each pixel the mean of the 2 x 2
// it covers. Made on the CPU because a software GL compiles shaders for its own mipmap pass, which
// cost the first textured frame tens of milliseconds.
Bitmap halved(const Bitmap& image);

bool savePng(const std::string& path, const Bitmap& image, std::string& error);

}  // namespace rut
