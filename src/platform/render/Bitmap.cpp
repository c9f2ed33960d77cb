/*
 * Reads image files into tightly packed 8-bit RGBA and writes such images as PNG, both through
 * stb, reporting failure as false with a text in error.
 */
#include "platform/render/Bitmap.h"

#include <stb_image.h>
#include <stb_image_write.h>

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
    // The last argument asks for four channels whatever the file holds, so an RGB image gets alpha
    // 255 and the copy below can count on w * h * 4 bytes. On failure out keeps its old contents.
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

bool savePng(const std::string& path, const Bitmap& image, std::string& error) {
    // stb reads width * height * 4 bytes without knowing the vector's size, so a short buffer is
    // refused here.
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
