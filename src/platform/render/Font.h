#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Graphic.h"

namespace rut {

// A TrueType face read with stb_truetype. Sizes are em heights in pixels.
class FontFace {
public:
    // A face file over this is refused unread; the game's own are under 1 MB.
    static constexpr size_t kMaxFontBytes = size_t{16} << 20;
    static std::unique_ptr<FontFace> load(const std::string& path, std::string& error);
    static std::unique_ptr<FontFace> fromMemory(const std::string& bytes, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    float ascent(float px) const { return static_cast<float>(ascent_) * scale(px); }
    float descent(float px) const { return static_cast<float>(descent_) * scale(px); }  // below zero
    float lineHeight(float px) const { return static_cast<float>(ascent_ - descent_ + lineGap_) * scale(px); }
    float advance(int codepoint, float px) const;
    float kerning(int left, int right, float px) const;
    bool hasGlyph(int codepoint) const;
    // The code point maps to a glyph of the face, or to the missing glyph.
    bool mapsSafely(int codepoint) const;
    const std::vector<unsigned char>& data() const { return data_; }

private:
    FontFace() = default;
    static std::unique_ptr<FontFace> fromData(std::unique_ptr<FontFace> f, const std::string& path,
                                              std::string& error);
    float scale(float px) const { return px * emScale_; }
    int glyphIndex(int codepoint) const;  // -1 for one the face cannot hold
    struct Info;
    std::vector<unsigned char> data_;
    std::unique_ptr<Info> info_;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
    float emScale_ = 0;  // font units to pixels for an em of one pixel
};

// One face baked at one pixel size into an 8-bit coverage atlas.
struct GlyphAtlas {
    struct Glyph {
        float x0, y0, x1, y1;  // from the pen on the baseline, in pixels at the baked size, y down
        float u0, v0, u1, v1;
    };
    int pixelSize = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::unordered_map<int, Glyph> glyphs;

    const Glyph* find(int codepoint) const {
        auto it = glyphs.find(codepoint);
        return it == glyphs.end() ? nullptr : &it->second;
    }
};

// The UI's faces and their atlases, baked per size on first use: DejaVu Sans and its bold for
// running text, a bold rounded face for titles and numbers, and an icon face whose glyphs sit in
// the private-use area (written as <icon=NAME> or the code point itself). Sizes are rounded to a
// small ladder so a screen bakes a handful of atlases.
enum class FontFaceId { Regular = 0, Bold = 1, Title = 2, Icons = 3 };

class FontLibrary {
public:
    // Reads the faces: fonts/ under the assets folder when it has them, else the system's DejaVu.
    // Only the regular face is needed; a missing other face falls back to it (titles to bold).
    bool load(std::string& error);
    bool loaded() const { return regular_ != nullptr; }
    const FontFace& face(bool bold) const { return bold && bold_ ? *bold_ : *regular_; }
    const FontFace& faceOf(FontFaceId id) const;
    const GlyphAtlas& atlas(bool bold, float px) {
        return atlasOf(bold ? FontFaceId::Bold : FontFaceId::Regular, px);
    }
    const GlyphAtlas& atlasOf(FontFaceId id, float px);
    bool hasFace(FontFaceId id) const;
    static int bakedSize(float px);
    size_t atlasCount() const { return atlases_.size(); }

private:
    FontFaceId resolve(FontFaceId id) const;
    std::unique_ptr<FontFace> regular_, bold_, title_, icons_;
    std::map<std::pair<int, int>, std::unique_ptr<GlyphAtlas>> atlases_;
};

// The private-use code point of a named icon ("home", "reset", "settings", "coins", "fuel", "ad",
// "sound", "vibration", "play", "trophy", "gear", "speed"); 0 for an unknown name.
int iconCodepoint(const std::string& name);

std::unique_ptr<GlyphAtlas> bakeAtlas(const FontFace& face, int pixelSize);

// Next code point of UTF-8 text at `i` (advanced past it); malformed bytes read as U+FFFD.
int nextCodepoint(const std::string& s, size_t& i);

struct TextLayoutSettings {
    float x = 0, y = 0, width = 0, height = 0;  // the box, in pixels, y down from its top left
    float pixelSize = 16;                       // the base em height in pixels
    float unitScale = 1;                        // pixels per unit of <size=N>
    TextAlign alignment = TextAlign::Center;
    bool wrap = true;
    bool richText = true;
    bool bold = false;
    bool title = false;  // the title face for the whole text
    Color color = Color::white();
    bool measureOnly = false;  // the extents and the caret only: no glyphs, no atlas baked
};

struct LaidGlyph {
    float x0, y0, x1, y1;  // pixels, y down
    float u0, v0, u1, v1;
    Color color;
    const GlyphAtlas* atlas = nullptr;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    int lineCount = 0;
    float left = 0, top = 0, width = 0, height = 0;  // the lines' extent
    float caretX = 0, caretY = 0, caretHeight = 0;   // after the last character, top of its line
};

// Lays text out in its box: markup <size=80%>, <size=40>, </size>, <br>, <b>, </b>,
// <color=#rrggbb[aa]>, </color>, <icon=NAME>; '\n' breaks a line; wrapping at spaces; the alignment's
// horizontal and vertical parts. Any other <...> is taken out, as Text::plainText does.
TextLayout layoutText(const std::string& text, const TextLayoutSettings& settings, FontLibrary& fonts);

}  // namespace rut
