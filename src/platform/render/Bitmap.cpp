/*
 * Reads compressed images into 8-bit RGBA pixels, shrinks them by halves and writes them out as
 * PNG. The loaders for a path and for memory each cap the compressed size and then meet in
 * decode(), which checks the dimensions in the header before stb_image unpacks any pixels. A
 * failure comes back as false with a message in error, and a load touches out only once decoding
 * has succeeded.
 */
#include "platform/render/Bitmap.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

namespace rut {

namespace {
struct StbiFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
}  // namespace

namespace {
bool decode(const stbi_uc* bytes, size_t size, const std::string& name, Bitmap& out, std::string& error) {
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = "cannot read the image '" + name + "': the file is too large";
        return false;
    }
    const int len = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    // The header's size first: a small file can claim a huge image.
    if (stbi_info_from_memory(bytes, len, &w, &h, &channels) && !imageSizeAllowed(w, h)) {
        error = "cannot read the image '" + name + "': " + std::to_string(w) + " x " + std::to_string(h) +
                " is over the cap of " + std::to_string(kMaxImageSide) + " x " +
                std::to_string(kMaxImageSide);
        return false;
    }
    // The last argument has every source expanded to four channels, whatever channels reports, so
    // the copy below can count on w * h * 4 bytes.
    std::unique_ptr<stbi_uc, StbiFree> data(stbi_load_from_memory(bytes, len, &w, &h, &channels, 4));
    // When the header probe itself fails, the first size test is skipped, so the size is tested
    // again on what was decoded.
    if (!data || !imageSizeAllowed(w, h)) {
        const char* why = data ? "the image is over the size cap" : stbi_failure_reason();
        error = "cannot read the image '" + name + "'" + (why ? std::string(": ") + why : "");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(data.get(), data.get() + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return true;
}
}  // namespace

bool imageSizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

bool loadBitmap(const std::string& path, Bitmap& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the image '" + path + "'";
        return false;
    }
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the seek fails; clamping to 0 keeps that from becoming a huge size_t.
    const auto size = static_cast<size_t>(std::max<std::streamoff>(0, in.tellg()));
    if (size > kMaxImageFileBytes) {
        error = "cannot read the image '" + path + "': the file is over " +
                std::to_string(kMaxImageFileBytes >> 20) + " MB";
        return false;
    }
    in.seekg(0);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return decode(reinterpret_cast<const stbi_uc*>(bytes.data()), bytes.size(), path, out, error);
}

bool loadBitmapFromMemory(const std::string& bytes, Bitmap& out, std::string& error) {
    if (bytes.size() > kMaxImageFileBytes) {
        error = "cannot read the image: over " + std::to_string(kMaxImageFileBytes >> 20) + " MB";
        return false;
    }
    return decode(reinterpret_cast<const stbi_uc*>(bytes.data()), bytes.size(), "(in memory)", out, error);
}

Bitmap halved(const Bitmap& image) {
    Bitmap out;
    if (image.empty()) return out;
    out.width = std::max(1, image.width / 2);
    out.height = std::max(1, image.height / 2);
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    uint8_t* dst = out.rgba.data();
    for (int y = 0; y < out.height; ++y) {
        // The clamp matters for a side of 1, where both samples fall on row 0. A larger odd side
        // leaves out its last row: 5 rows give 2, made from rows 0 to 3.
        const int y0 = std::min(2 * y, image.height - 1), y1 = std::min(2 * y + 1, image.height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = std::min(2 * x, image.width - 1), x1 = std::min(2 * x + 1, image.width - 1);
            const uint8_t* a = image.pixel(x0, y0);
            const uint8_t* b = image.pixel(x1, y0);
            const uint8_t* c = image.pixel(x0, y1);
            const uint8_t* d = image.pixel(x1, y1);
            // Adding 2 rounds to the nearest value instead of down: 0, 0, 1 and 1 give 4 / 4 = 1.
            for (int k = 0; k < 4; ++k) *dst++ = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
    return out;
}

bool savePng(const std::string& path, const Bitmap& image, std::string& error) {
    // The PNG writer is given no buffer length, so a pixel array shorter than the dimensions claim
    // is refused here.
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
