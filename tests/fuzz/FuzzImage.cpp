// Images as textures are read, through the game's image loader (PNG, JPEG and the rest): nothing
// over the size cap is decoded, and what decodes has all its pixels.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/render/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rut::Bitmap image;
    std::string why;
    if (rut::loadBitmapFromMemory(std::string(reinterpret_cast<const char*>(data), size), image, why)) {
        if (!rut::imageSizeAllowed(image.width, image.height)) __builtin_trap();
        if (image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
            __builtin_trap();
        (void)rut::halved(image);
    }
    return 0;
}
