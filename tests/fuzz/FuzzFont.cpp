// Font faces as the UI reads them: the face checked, then its metrics read and an atlas baked at a
// small size, which rasterises every glyph the screens use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rut::Log::setEcho(false);
    std::string why;
    auto face = rut::FontFace::fromMemory(std::string(reinterpret_cast<const char*>(data), size), why);
    if (!face) return 0;
    (void)face->lineHeight(12);
    (void)face->advance('A', 12);
    (void)face->kerning('A', 'V', 12);
    (void)rut::bakeAtlas(*face, 8);
    return 0;
}
