#pragma once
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

// PNG, JPEG and the other formats stb_image reads.
bool loadBitmap(const std::string& path, Bitmap& out, std::string& error);
bool savePng(const std::string& path, const Bitmap& image, std::string& error);

}  // namespace rut
