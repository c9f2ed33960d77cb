#include "platform/render/Bitmap.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace rut {

namespace {
struct StbiFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
}  // namespace

bool loadBitmap(const std::string& path, Bitmap& out, std::string& error) {
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, StbiFree> data(stbi_load(path.c_str(), &w, &h, &channels, 4));
    if (!data) {
        const char* why = stbi_failure_reason();
        error = "cannot read the image '" + path + "'" + (why ? std::string(": ") + why : "");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(data.get(), data.get() + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return true;
}

Bitmap halved(const Bitmap& image) {
    Bitmap out;
    if (image.empty()) return out;
    out.width = std::max(1, image.width / 2);
    out.height = std::max(1, image.height / 2);
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    uint8_t* dst = out.rgba.data();
    for (int y = 0; y < out.height; ++y) {
        const int y0 = std::min(2 * y, image.height - 1), y1 = std::min(2 * y + 1, image.height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = std::min(2 * x, image.width - 1), x1 = std::min(2 * x + 1, image.width - 1);
            const uint8_t* a = image.pixel(x0, y0);
            const uint8_t* b = image.pixel(x1, y0);
            const uint8_t* c = image.pixel(x0, y1);
            const uint8_t* d = image.pixel(x1, y1);
            for (int k = 0; k < 4; ++k) *dst++ = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
    return out;
}

bool savePng(const std::string& path, const Bitmap& image, std::string& error) {
    if (image.empty() ||
        image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        error = "no image to write";
        return false;
    }
    // The fastest deflate level: a screenshot a test waits for costs a fraction of level 8's time
    // for files a little larger.
    stbi_write_png_compression_level = 1;
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace rut
