/*
 * Loads TrueType faces, packs their glyphs into texture atlases and lays out styled text as
 * textured quads. A face's bytes pass checkFontData() before stb_truetype sees them, because the
 * rasteriser follows offsets in the file without checking them. FontLibrary holds the faces, puts
 * another in place of a missing one through resolve(), and bakes an atlas the first time a face
 * and size are asked for. layoutText() turns marked-up text into atoms, breaks them into lines,
 * measures the lines and then places them. Its quads point to atlases the library owns, and it
 * returns an empty layout until the library is loaded.
 */
#include "platform/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"

namespace rut {

// The font struct holds a raw pointer into the face's data_, so those bytes must stay where they
// are for as long as it is used.
struct FontFace::Info {
    stbtt_fontinfo font{};
};

// Defined here, where Info is complete, because destroying info_ needs the full type.
FontFace::~FontFace() = default;

namespace {

// Glyph outlines as the rasteriser reads them: every contour end, flag and coordinate inside the
// glyph's bytes, contour ends rising, points and contours within what any real face needs, and
// composite glyphs naming real glyphs, never themselves, nested a few levels at most.
constexpr size_t kMaxGlyphPoints = 8192;
// Past the farthest a chain of 16-bit offsets inside one table reaches.
constexpr size_t kReadPadding = size_t{512} << 10;
constexpr size_t kMaxGlyphContours = 2048;
constexpr int kMaxCompositeDepth = 8;

// Checks the simple glyph in bytes at to end, in file order: a 10-byte header, contour ends,
// instructions, flags, then all x and all y coordinates. p only moves forward, and each stage
// proves that its bytes exist before reading them. The caller must already have made sure of the
// 10 header bytes. On the way, points receives the point count that composites add up.
bool checkSimpleGlyph(const std::vector<unsigned char>& d, size_t at, size_t end, size_t contours,
                      size_t& points, std::string& why) {
    // Font files are big-endian: bytes 1 and 2 read as 258. There is no bounds test in here, so
    // callers make theirs first.
    const auto u16 = [&](size_t i) { return static_cast<size_t>(d[i] << 8 | d[i + 1]); };
    if (contours > kMaxGlyphContours) {
        why = "a glyph has " + std::to_string(contours) + " contours";
        return false;
    }
    size_t p = at + 10;
    // The 2 extra bytes are the instruction length read right after the contour ends, so 3
    // contours need 8 bytes. The min keeps the subtraction from wrapping when p is already past
    // end.
    if (2 * contours + 2 > end - std::min(end, p)) {
        why = "a glyph's contours are cut";
        return false;
    }
    size_t last = 0;
    for (size_t c = 0; c < contours; ++c) {
        const size_t e = u16(p + 2 * c);
        if (c > 0 && e <= last) {
            why = "a glyph's contour ends do not rise";
            return false;
        }
        last = e;
    }
    // Each contour end is the index of that contour's last point, so the final end plus one is the
    // count: ends 3 and 7 mean two contours of 4 points, 8 in all.
    points = contours ? last + 1 : 0;
    if (points > kMaxGlyphPoints) {
        why = "a glyph has " + std::to_string(points) + " points";
        return false;
    }
    p += 2 * contours;
    const size_t instructions = u16(p);
    p += 2;
    if (instructions > end - p) {
        why = "a glyph's instructions are cut";
        return false;
    }
    p += instructions;
    size_t xBytes = 0, yBytes = 0;
    std::vector<unsigned char> flags;
    flags.reserve(points);
    for (size_t n = 0; n < points;) {
        if (p >= end) {
            why = "a glyph's flags are cut";
            return false;
        }
        const unsigned flag = d[p++];
        size_t repeat = 1;
        // This bit says that the next byte holds extra repeats of the flag: a repeat byte of 3
        // makes it stand for 4 points.
        if (flag & 8) {
            if (p >= end) {
                why = "a glyph's flags are cut";
                return false;
            }
            repeat += d[p++];
        }
        // A run may claim more points than are left. Cutting it keeps flags at exactly one entry a
        // point, which the coordinate walk below depends on.
        repeat = std::min(repeat, points - n);
        flags.insert(flags.end(), repeat, static_cast<unsigned char>(flag));
        // An x takes 1 byte when its short bit is set, none when the second bit alone says it is
        // unchanged, and otherwise 2. The line below does the same for y with its own bits.
        xBytes += repeat * ((flag & 2) ? 1 : (flag & 16) ? 0 : 2);
        yBytes += repeat * ((flag & 4) ? 1 : (flag & 32) ? 0 : 2);
        n += repeat;
    }
    if (xBytes + yBytes > end - p) {
        why = "a glyph's coordinates are cut";
        return false;
    }
    // Every point inside the glyph's box (a unit of slack): the rasteriser sizes its bitmap from the
    // box, and an edge starting outside it trips its scanline bookkeeping.
    const auto xMin = static_cast<int16_t>(u16(at + 2)), yMin = static_cast<int16_t>(u16(at + 4));
    const auto xMax = static_cast<int16_t>(u16(at + 6)), yMax = static_cast<int16_t>(u16(at + 8));
    // Sums one axis's deltas into absolute positions. The second bit has two meanings: for a
    // one-byte delta it is the sign, so byte 5 without it moves by -5, and for a point with no
    // short bit it means no move. p is shared by reference and needs no test here, since the byte
    // totals were checked above.
    const auto axis = [&](unsigned shortBit, unsigned sameBit, int lo, int hi) {
        int v = 0;
        for (unsigned char f : flags) {
            if (f & shortBit) {
                const int dv = d[p++];
                v += (f & sameBit) ? dv : -dv;
            } else if (!(f & sameBit)) {
                v += static_cast<int16_t>(u16(p));
                p += 2;
            }
            if (v < lo - 1 || v > hi + 1) return false;
        }
        return true;
    };
    // The x walk has to come first: it leaves p at the first y byte, where the second call picks
    // up.
    if (!axis(2, 16, xMin, xMax) || !axis(4, 32, yMin, yMax)) {
        why = "a glyph has points outside its box";
        return false;
    }
    return true;
}

// Checks every glyph, following composites depth first into their parts. starts has one entry more
// than there are glyphs, so glyph g fills starts[g] to starts[g + 1], and two equal entries mean a
// glyph with no outline, such as a space.
bool checkGlyphs(const std::vector<unsigned char>& d, size_t glyf, const std::vector<size_t>& starts,
                 std::string& why) {
    const auto u16 = [&](size_t i) { return static_cast<size_t>(d[i] << 8 | d[i + 1]); };
    const size_t glyphs = starts.size() - 1;
    // Points of each glyph, composites included; SIZE_MAX while its walk is under way.
    std::vector<size_t> points(glyphs, 0);
    std::vector<char> state(glyphs, 0);  // 0 unseen, 1 walking, 2 done
    std::vector<int> levels(glyphs, 0);  // composite levels below a glyph
    const std::string tooDeep = "composite glyphs nest deeper than " + std::to_string(kMaxCompositeDepth);
    // Checks glyph g once, however many composites use it: a finished glyph returns at once, and
    // meeting one whose walk is still open means the parts form a loop. depth counts down from the
    // glyph the outer loop began with and bounds the recursion.
    std::function<bool(size_t, int)> walk = [&](size_t g, int depth) -> bool {
        if (state[g] == 2) return true;
        if (state[g] == 1) {
            why = "a composite glyph contains itself";
            return false;
        }
        if (depth > kMaxCompositeDepth) {
            why = tooDeep;
            return false;
        }
        state[g] = 1;
        // The rasteriser reads a glyph from its start whatever the next one's: offsets that go
        // back would leave a glyph unchecked.
        if (starts[g + 1] < starts[g]) {
            why = "its glyph offsets go backwards";
            return false;
        }
        const size_t at = glyf + starts[g], end = glyf + starts[g + 1];
        if (end > at) {
            if (end - at < 10) {
                why = "a glyph's header is cut";
                return false;
            }
            const auto contours = static_cast<int16_t>(u16(at));
            // The atlas packer sizes a glyph's cell from this box: inside out, the cell has a
            // negative size and the glyph is drawn outside the atlas.
            const auto xMin = static_cast<int16_t>(u16(at + 2)), yMin = static_cast<int16_t>(u16(at + 4));
            const auto xMax = static_cast<int16_t>(u16(at + 6)), yMax = static_cast<int16_t>(u16(at + 8));
            if (xMin > xMax || yMin > yMax) {
                why = "a glyph's box is inside out";
                return false;
            }
            // A negative contour count marks a composite glyph; a count of 0 still goes through
            // the simple check.
            if (contours >= 0) {
                if (!checkSimpleGlyph(d, at, end, static_cast<size_t>(contours), points[g], why))
                    return false;
            } else {
                // A composite is a run of part records, each with flags, a part number, offsets
                // and perhaps a scale. Bit 0x20 says that another record follows.
                size_t p = at + 10, total = 0;
                for (bool more = true; more;) {
                    if (end - std::min(end, p) < 4) {
                        why = "a composite glyph is cut";
                        return false;
                    }
                    const size_t flags = u16(p), part = u16(p + 2);
                    // Parts placed by matching points are not read.
                    if (!(flags & 2)) {
                        why = "a composite glyph places a part by its points";
                        return false;
                    }
                    // Steps over the whole record: flags and part number, then two offsets as
                    // words or bytes, then one, two or four 16-bit scale values. Flags of 0x23
                    // carry word offsets and no scale, so the step is 4 + 4 = 8 bytes.
                    p += 4 + ((flags & 1) ? 4 : 2) +
                         ((flags & 8)      ? 2
                          : (flags & 0x40) ? 4
                          : (flags & 0x80) ? 8
                                           : 0);
                    if (p > end) {
                        why = "a composite glyph is cut";
                        return false;
                    }
                    // The rasteriser reads the part's number as signed.
                    if (part >= glyphs || part > 0x7fff) {
                        why = "a composite glyph names a glyph the font does not have";
                        return false;
                    }
                    // The part has to be walked before the lines below, because its points and
                    // levels are final only when its own check ends.
                    if (!walk(part, depth + 1)) return false;
                    levels[g] = std::max(levels[g], levels[part] + 1);
                    // depth alone misses parts finished earlier, which return before it is tested.
                    // If a part already has 8 levels below it, this glyph comes to 9 and is
                    // refused.
                    if (levels[g] > kMaxCompositeDepth) {
                        why = tooDeep;
                        return false;
                    }
                    // A part counts each time it is used, since each use adds its points to the
                    // outline: 3000 points used three times make 9000, over the cap.
                    total += points[part];
                    if (total > kMaxGlyphPoints) {
                        why =
                            "a composite glyph has more than " + std::to_string(kMaxGlyphPoints) + " points";
                        return false;
                    }
                    more = (flags & 0x20) != 0;
                }
                points[g] = total;
            }
        }
        // A glyph with no bytes comes straight here with 0 points and 0 levels, and may still be a
        // part of a composite.
        state[g] = 2;
        return true;
    };
    for (size_t g = 0; g < glyphs; ++g)
        if (!walk(g, 0)) return false;
    return true;
}

// The rasteriser trusts every offset in the file; an empty, cut or damaged one would have it read
// past the end. This walks what it will read: the table directory, the tables it needs, and the
// glyph offsets.
bool checkFontData(const std::vector<unsigned char>& d, std::string& why) {
    const size_t n = d.size();
    const auto u16 = [&](size_t at) { return static_cast<uint32_t>(d[at] << 8 | d[at + 1]); };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (n < 12) {
        why = n == 0 ? "it is empty" : "it is too short";
        return false;
    }
    size_t base = 0;
    if (u32(0) == 0x74746366) {  // "ttcf": a collection; face 0 is the one used
        if (n < 16) {
            why = "its collection header is cut";
            return false;
        }
        base = u32(12);
        // n is at least 16 here, so n - 12 cannot wrap, and the test leaves room for the face's
        // own 12-byte header.
        if (base > n - 12) {
            why = "its first face lies past the end";
            return false;
        }
    }
    const uint32_t version = u32(base);
    if (version != 0x00010000 && version != 0x74727565 && version != 0x4F54544F) {
        why = "it does not start like a TrueType or OpenType font";
        return false;
    }
    const size_t tables = u16(base + 4);
    // The header is 12 bytes and each table record 16, so 10 tables in a file with base 0 need 172
    // bytes.
    if (base + 12 + 16 * tables > n) {
        why = "its table directory is cut";
        return false;
    }
    struct Table {
        size_t offset = 0, length = 0;
        bool found = false;
    };
    std::map<std::string, Table> t;
    for (size_t i = 0; i < tables; ++i) {
        const size_t r = base + 12 + 16 * i;
        const std::string tag(reinterpret_cast<const char*>(&d[r]), 4);
        const size_t off = u32(r + 8), len = u32(r + 12);
        // The first half of the test guards the second: n - off would wrap if off were past the
        // end.
        if (off > n || len > n - off) {
            why = "its table '" + tag + "' lies past the end";
            return false;
        }
        // The rasteriser takes a table at offset 0 for a missing one (and then reads as if the face
        // had 65535 glyphs); inside the directory a table is its own header anyway.
        if (off == 0 || (off >= base && off < base + 12 + 16 * tables)) {
            why = "its table '" + tag + "' overlaps the table directory";
            return false;
        }
        // The rasteriser takes the first table of a name; this check must see the same one.
        if (t[tag].found) {
            why = "its table '" + tag + "' appears twice";
            return false;
        }
        // Looking a name up with operator[] also creates its entry, here and below. That is why
        // found, and not presence in the map, tells whether the face has a table.
        t[tag] = {off, len, true};
    }
    const bool outlines = t["glyf"].found && t["loca"].found;
    for (const char* need : {"cmap", "head", "hhea", "hmtx", "maxp"}) {
        if (!t[need].found) {
            why = std::string("it has no '") + need + "' table";
            return false;
        }
    }
    // The CFF reader trusts its input; the game's faces are all TrueType outlines.
    if (!outlines) {
        why = "it has no TrueType glyph outlines";
        return false;
    }
    const Table head = t["head"], hhea = t["hhea"], maxp = t["maxp"], hmtx = t["hmtx"], cmap = t["cmap"];
    // These lengths cover the fixed fields read below, the furthest of them at byte 50 of head, 34
    // of hhea, 4 of maxp and 2 of cmap.
    if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4) {
        why = "a required table is cut";
        return false;
    }
    const size_t glyphs = u16(maxp.offset + 4);
    // hhea holds the number of full metrics, each an advance and a bearing of 2 bytes, so 3 of
    // them need 12 bytes.
    if (hmtx.length < 4 * static_cast<size_t>(u16(hhea.offset + 34))) {
        why = "its horizontal metrics are cut";
        return false;
    }
    const size_t maps = u16(cmap.offset + 2);
    if (4 + 8 * maps > cmap.length) {
        why = "its character map is cut";
        return false;
    }
    for (size_t i = 0; i < maps; ++i) {
        const size_t record = cmap.offset + 4 + 8 * i;
        // Offsets in the map's records count from the start of cmap, not from the start of the
        // file.
        const size_t sub = u32(record + 4);
        if (sub >= cmap.length) {
            why = "its character map points past its end";
            return false;
        }
        // The maps the rasteriser may pick (Unicode, or Microsoft's Unicode encodings) are of the
        // formats it reads, with every length it follows inside the file.
        const uint32_t platform = u16(record), encoding = u16(record + 2);
        if (platform != 0 && !(platform == 3 && (encoding == 1 || encoding == 10))) continue;
        const size_t at = cmap.offset + sub, room = cmap.length - sub;
        if (room < 4) {
            why = "its character map is cut";
            return false;
        }
        const uint32_t format = u16(at);
        bool fits = false;
        // Both formats carry their length in bytes at offset 2, and the floor of 14 covers the
        // fixed fields that come before format 4's arrays.
        if (format == 0 || format == 4) {
            fits = room >= 14 && u16(at + 2) <= room;
        } else if (format == 6) {
            // Ten fixed bytes, then 2 for each entry counted at offset 8: 100 entries need 210
            // bytes.
            fits = room >= 10 && 10 + 2 * static_cast<size_t>(u16(at + 8)) <= room;
        } else if (format == 12 || format == 13) {
            // The 32-bit group count is compared after a division, since multiplying it by 12
            // could overflow. A room of 52 bytes allows (52 - 16) / 12 = 3 groups.
            fits = room >= 16 && u32(at + 12) <= (room - 16) / 12;
        } else {
            why = "its character map is of format " + std::to_string(format) + ", which is not read";
            return false;
        }
        if (!fits) {
            why = "its character map is cut";
            return false;
        }
    }
    const uint32_t unitsPerEm = u16(head.offset + 18);
    // Glyph scales are found by dividing by this number, so 0 must not get through.
    if (unitsPerEm < 16 || unitsPerEm > 16384) {
        why = "its em square of " + std::to_string(unitsPerEm) + " units is not one a font uses";
        return false;
    }
    // Glyphs past the last full metric reuse that last one, at index count - 1, so a count of 0
    // would point in front of the table.
    if (u16(hhea.offset + 34) == 0) {
        why = "it has no horizontal metrics";
        return false;
    }
    if (outlines) {
        const Table loca = t["loca"], glyf = t["glyf"];
        const bool longOffsets = u16(head.offset + 50) != 0;
        // One entry more than there are glyphs, because the last one marks where the final glyph
        // ends.
        if (loca.length < (glyphs + 1) * (longOffsets ? 4 : 2)) {
            why = "its glyph index is cut";
            return false;
        }
        std::vector<size_t> starts(glyphs + 1);
        for (size_t g = 0; g <= glyphs; ++g) {
            // Short entries store half the byte offset, so 300 means byte 600. An offset equal to
            // the table's length passes the test below, as the end of the last glyph may lie
            // there.
            const size_t at =
                longOffsets ? u32(loca.offset + 4 * g) : 2 * static_cast<size_t>(u16(loca.offset + 2 * g));
            if (at > glyf.length) {
                why = "a glyph lies past the end of its outlines";
                return false;
            }
            starts[g] = at;
        }
        if (!checkGlyphs(d, glyf.offset, starts, why)) return false;
    }
    return true;
}

}  // namespace

// Reads the file and hands the face to fromData(), which gives it back or drops it. A null result
// comes with error filled in.
std::unique_ptr<FontFace> FontFace::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the font '" + path + "'";
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const auto size = static_cast<size_t>(std::max<std::streamoff>(0, in.tellg()));
    if (size > kMaxFontBytes) {
        error = "the font '" + path + "' cannot be used: it is over " + std::to_string(kMaxFontBytes >> 20) +
                " MB";
        return nullptr;
    }
    in.seekg(0);
    std::unique_ptr<FontFace> f(new FontFace());
    // Reads raw bytes up to the end of the stream, so data_ has the length that was really read,
    // whatever size said.
    f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return fromData(std::move(f), path, error);
}

std::unique_ptr<FontFace> FontFace::fromMemory(const std::string& bytes, std::string& error) {
    if (bytes.size() > kMaxFontBytes) {
        error = "the font cannot be used: it is over " + std::to_string(kMaxFontBytes >> 20) + " MB";
        return nullptr;
    }
    std::unique_ptr<FontFace> f(new FontFace());
    f->data_.assign(bytes.begin(), bytes.end());
    return fromData(std::move(f), "(in memory)", error);
}

// The common end of both loaders, where the order of steps matters. The check must see the file's
// true length, as padding added first could make a cut table look whole. The padding must come
// before stbtt_InitFont, because growing data_ later could move the bytes that the font struct
// points to.
std::unique_ptr<FontFace> FontFace::fromData(std::unique_ptr<FontFace> f, const std::string& path,
                                             std::string& error) {
    std::string why;
    if (!checkFontData(f->data_, why)) {
        error = "the font '" + path + "' cannot be used: " + why;
        return nullptr;
    }
    // The rasteriser follows 16-bit offsets within tables (positioning, kerning, character maps)
    // without bounds: zeros after the file keep every such read inside the face's own memory.
    f->data_.resize(f->data_.size() + kReadPadding, 0);
    f->info_ = std::make_unique<Info>();
    // Face 0 is the one whose tables checkFontData() walked, so no other index may be used here.
    const int offset = stbtt_GetFontOffsetForIndex(f->data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&f->info_->font, f->data_.data(), offset)) {
        error = "'" + path + "' is not a TrueType font";
        return nullptr;
    }
    // advance() falls back on glyph 0, so a face needs at least that one.
    if (f->info_->font.numGlyphs < 1) {
        error = "the font '" + path + "' cannot be used: it has no glyphs";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&f->info_->font, &f->ascent_, &f->descent_, &f->lineGap_);
    // Kept for an em of 1 px, ready to be multiplied by a text size: with 2048 units to the em it
    // is 1 / 2048.
    f->emScale_ = stbtt_ScaleForMappingEmToPixels(&f->info_->font, 1.0f);
    return f;
}

// A character map may name a glyph past the face's last (or a 32-bit one), and the metrics
// readers index by it unchecked: such a code point reads as missing.
int FontFace::glyphIndex(int codepoint) const {
    // stb_truetype answers 0 for a code point the map lacks, and 0 is also a real index, that of
    // the face's missing-character glyph. So 0 can still be measured, while -1 must not reach the
    // metrics readers.
    const int g = stbtt_FindGlyphIndex(&info_->font, codepoint);
    return g >= 0 && g < info_->font.numGlyphs ? g : -1;
}

// A code point without a usable glyph gets the width of glyph 0, as max turns -1 into 0.
float FontFace::advance(int codepoint, float px) const {
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info_->font, std::max(0, glyphIndex(codepoint)), &adv, &lsb);
    return static_cast<float>(adv) * scale(px);
}

// Pairs are looked up by glyph, and a missing character on either side means no adjustment. The
// result is in pixels and is added to the pen before the right-hand glyph is placed.
float FontFace::kerning(int left, int right, float px) const {
    const int l = glyphIndex(left), r = glyphIndex(right);
    if (l <= 0 || r <= 0) return 0;
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&info_->font, l, r)) * scale(px);
}

// Index 0 is the missing-character glyph, so it does not count as having the code point.
bool FontFace::hasGlyph(int codepoint) const { return glyphIndex(codepoint) > 0; }

// Unlike hasGlyph(), accepts glyph 0. bakeAtlas() uses this to keep the space in a face that does
// not map one.
bool FontFace::mapsSafely(int codepoint) const { return glyphIndex(codepoint) >= 0; }

// ---------------------------------------------------------------------------------------------
// Atlases

namespace {

// ASCII, Latin-1 and Latin Extended-A (Turkish and the other rivals' names), and the punctuation
// the screens use.
const int kExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC,
                                0x20BA,
                                // The icons the screens use, in the icon face.
                                0xF015, 0xF021, 0xF013, 0xF1C0, 0xF043, 0xF03D, 0xF028, 0xF026, 0xF10B,
                                0xF04B, 0xF091, 0xF0EC, 0xF0E4, 0xF11E, 0xF005};

struct IconName {
    const char* name;
    int cp;
};
// The names that icon tags may use. Each code point here must also stand in kExtraCodepoints, or
// no atlas will hold its glyph.
const IconName kIcons[] = {{"home", 0xF015},      {"reset", 0xF021},  {"settings", 0xF013}, {"coins", 0xF1C0},
                           {"fuel", 0xF043},      {"ad", 0xF03D},     {"sound", 0xF028},    {"mute", 0xF026},
                           {"vibration", 0xF10B}, {"play", 0xF04B},   {"trophy", 0xF091},   {"gear", 0xF0EC},
                           {"speed", 0xF0E4},     {"finish", 0xF11E}, {"star", 0xF005}};

// This range is Unicode's Private Use Area, where icon fonts place their glyphs; parse() sends
// such characters to the icon face.
bool isIconCodepoint(int cp) { return cp >= 0xE000 && cp <= 0xF8FF; }

}  // namespace

// Packs the face's wanted glyphs into one single-channel image. Each glyph keeps its quad, in
// pixels relative to the pen on the baseline, and its texture coordinates from 0 to 1. If packing
// fails, the result is a blank 1 x 1 atlas without glyphs, so callers get no null.
std::unique_ptr<GlyphAtlas> bakeAtlas(const FontFace& face, int pixelSize) {
    auto atlas = std::make_unique<GlyphAtlas>();
    atlas->pixelSize = pixelSize;
    // Both ends are included: 95 ASCII and 224 Latin code points. With the 25 extras count is 344,
    // an upper bound used only to guess the texture's width.
    const int ascii = 126 - 32 + 1, latin = 383 - 160 + 1;
    const int count = ascii + latin + static_cast<int>(std::size(kExtraCodepoints));
    // Only what the face has (and the space): the packer shares one cell among the code points a
    // face lacks, and indexes that cell across ranges, out of bounds for a face missing many.
    std::vector<int> wanted;
    const auto want = [&](int cp) {
        if (face.hasGlyph(cp) || (cp == ' ' && face.mapsSafely(cp))) wanted.push_back(cp);
    };
    for (int cp = 32; cp < 32 + ascii; ++cp) want(cp);
    for (int cp = 160; cp < 160 + latin; ++cp) want(cp);
    for (int cp : kExtraCodepoints) want(cp);
    std::vector<stbtt_packedchar> chars(wanted.size());
    stbtt_pack_range ranges[1]{};
    // The macro negates the size, which tells the packer to fit the em square to pixelSize instead
    // of the span from ascent to descent. emScale_ is em-based too, so glyphs and advances agree.
    const float size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
    // Given a list of code points instead of a first one, the packer fills chars in the same
    // order, so chars[i] belongs to wanted[i].
    ranges[0] = {size, 0, wanted.data(), static_cast<int>(wanted.size()), chars.data(), 0, 0};

    // A first guess from the glyphs' typical cell, grown until everything fits.
    const double cell = (pixelSize * 0.75 + 2) * (pixelSize * 1.25 + 2);
    // At 16 px a cell is 14 x 22 = 308 pixels, and 344 of them with a tenth to spare need about
    // 116,500. The width doubles from 64 until its square covers that, which gives 512, and the
    // first try is 512 x 256.
    int w = 64;
    while (static_cast<double>(w) * w < cell * count * 1.1 && w < 4096) w *= 2;
    int h = w / 2;
    // Each failed try doubles only the height, so a width of 512 goes from 256 rows up to 8192
    // before giving up.
    for (int attempt = 0; attempt < 6; ++attempt, h *= 2) {
        // Cleared on every try, so nothing drawn by a failed one stays in the image.
        atlas->pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        stbtt_pack_context pc;
        // A stride of 0 means rows without gaps, and the 1 pixel of padding keeps filtering from
        // picking up a neighbouring glyph.
        if (!stbtt_PackBegin(&pc, atlas->pixels.data(), w, h, 0, 1, nullptr)) break;
        const bool ok = stbtt_PackFontRanges(&pc, face.data().data(), 0, ranges, 1) != 0;
        // Comes before the result is looked at, so the packer's memory is released on failure too.
        stbtt_PackEnd(&pc);
        if (!ok) continue;
        atlas->width = w;
        atlas->height = h;
        for (size_t i = 0; i < wanted.size(); ++i) {
            const stbtt_packedchar& c = chars[i];
            atlas->glyphs[wanted[i]] = {c.xoff,
                                        c.yoff,
                                        c.xoff2,
                                        c.yoff2,
                                        static_cast<float>(c.x0) / static_cast<float>(w),
                                        static_cast<float>(c.y0) / static_cast<float>(h),
                                        static_cast<float>(c.x1) / static_cast<float>(w),
                                        static_cast<float>(c.y1) / static_cast<float>(h)};
        }
        return atlas;
    }
    Log::error("Cannot bake a glyph atlas at " + std::to_string(pixelSize) + " px");
    atlas->width = atlas->height = 1;
    atlas->pixels.assign(1, 0);
    return atlas;
}

int FontLibrary::bakedSize(float px) {
    // Exact at small sizes where a pixel shows; steps of 4 above, and no atlas beyond 160 px (bigger
    // text scales up the largest).
    const int n = static_cast<int>(std::lround(std::max(4.0f, px)));
    if (n <= 20) return n;
    // Rounds to the nearest multiple of 4, halves upward: 21 gives 20, 22 gives 24 and 200 stops
    // at 160. layoutText() scales the quads by the difference.
    return std::min(160, (n + 2) / 4 * 4);
}

// Succeeds if either text face loads; missing title or icon faces only log a warning. A success
// always leaves regular_ set, which is what the first line tests and what resolve() and faceOf()
// fall back on.
bool FontLibrary::load(std::string& error) {
    if (regular_) return true;
    // Prefers the game's own copy of a font and otherwise names the system's. That path is not
    // tested here: FontFace::load() reports it if it cannot be opened.
    const auto pick = [](const char* file, const char* systemDir) {
        std::string why;
        const std::string asset = std::string("fonts/") + file;
        if (Assets::exists(asset)) {
            auto p = Assets::resolve(asset, why);
            if (!p.empty()) return p.string();
        }
        return std::string(systemDir) + file;
    };
    std::string regularError, boldError;
    regular_ = FontFace::load(pick("DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/"), regularError);
    bold_ = FontFace::load(pick("DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/"), boldError);
    if (!regular_ && !bold_) {
        error = regularError + "; " + boldError;
        return false;
    }
    // One good face draws all the text.
    if (!regular_) {
        Log::error(regularError + "; all text uses the bold face");
        // The move leaves bold_ null, so resolve() now sends Bold to Regular, which holds the bold
        // face.
        regular_ = std::move(bold_);
    } else if (!bold_) {
        Log::warning(boldError + "; bold text uses the regular face");
    }
    std::string why;
    title_ = FontFace::load(pick("Comfortaa-Bold.ttf", "/usr/share/fonts/truetype/comfortaa/"), why);
    if (!title_) Log::warning(why + "; titles use the bold face");
    icons_ = FontFace::load(pick("forkawesome-webfont.ttf", "/usr/share/fonts/truetype/fork-awesome/"), why);
    if (!icons_) Log::warning(why + "; icons do not show");
    return true;
}

// Finds the face that will really draw: Title falls back to Bold and then to Regular, Icons
// straight to Regular. After a successful load() the answer always names a face that exists.
FontFaceId FontLibrary::resolve(FontFaceId id) const {
    switch (id) {
        case FontFaceId::Title:
            if (title_) return id;
            [[fallthrough]];
        case FontFaceId::Bold:
            return bold_ ? FontFaceId::Bold : FontFaceId::Regular;
        case FontFaceId::Icons:
            return icons_ ? id : FontFaceId::Regular;
        case FontFaceId::Regular:
            break;
    }
    return FontFaceId::Regular;
}

// True only when nothing stands in for the face. If just the bold file loaded, Bold counts as
// absent, since that face now sits in regular_.
bool FontLibrary::hasFace(FontFaceId id) const { return resolve(id) == id; }

// Needs a successful load() first, because the last resort is to dereference regular_.
const FontFace& FontLibrary::faceOf(FontFaceId id) const {
    switch (resolve(id)) {
        case FontFaceId::Bold:
            return *bold_;
        case FontFaceId::Title:
            return *title_;
        case FontFaceId::Icons:
            return *icons_;
        case FontFaceId::Regular:
            break;
    }
    return *regular_;
}

// Atlases are keyed by the face that really draws and the baked size, so a Title that falls back
// shares Bold's atlas, and 30 and 31 px share the one for 32. The first request for a pair bakes
// it.
const GlyphAtlas& FontLibrary::atlasOf(FontFaceId id, float px) {
    const FontFaceId use = resolve(id);
    const int size = bakedSize(px);
    auto& slot = atlases_[{static_cast<int>(use), size}];
    if (!slot) slot = bakeAtlas(faceOf(use), size);
    return *slot;
}

// Returns 0 for an unknown name, which parse() takes as nothing to draw.
int iconCodepoint(const std::string& name) {
    for (const IconName& i : kIcons)
        if (name == i.name) return i.cp;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Layout

int nextCodepoint(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    // The lead byte's top bits give the length: 110 means 2 bytes, 1110 means 3 and 11110 means 4.
    // A stray continuation byte gives 0 and counts as malformed.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
        // Malformed input moves on by a single byte, here and below, so the loop in parse() always
        // advances and decoding can pick up again at the next good lead byte.
        ++i;
        return 0xFFFD;
    }
    // The mask strips the length bits from the lead byte. For E2 82 AC it keeps 2, and each later
    // byte adds 6 bits: 0x82, then 0x20AC.
    int cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = byte(i + static_cast<size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(len);
    return cp;
}

namespace {

// What an atom is drawn with once the tags around it are applied; px is the final size in pixels.
struct Style {
    float px;
    FontFaceId face;
    Color color;
};

struct Atom {
    int cp = 0;  // '\n' for a break
    Style style;
};

// Reads RRGGBB or RRGGBBAA, with or without a leading #. Without the last pair alpha stays 255,
// and out is unchanged on failure.
bool parseHexColor(const std::string& s, Color& out) {
    std::string h = s;
    if (!h.empty() && h[0] == '#') h.erase(0, 1);
    if (h.size() != 6 && h.size() != 8) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < h.size() / 2; ++k) {
        const std::string part = h.substr(k * 2, 2);
        char* end = nullptr;
        v[k] = static_cast<unsigned>(std::strtoul(part.c_str(), &end, 16));
        // strtoul stops at the first character that is no digit, so a pair like 1g ends early and
        // is refused.
        if (end != part.c_str() + 2) return false;
    }
    out = {static_cast<float>(v[0]) / 255.0f, static_cast<float>(v[1]) / 255.0f,
           static_cast<float>(v[2]) / 255.0f, static_cast<float>(v[3]) / 255.0f};
    return true;
}

// Turns text into styled atoms. Sizes and colours are stacks, so a closing tag brings back the
// enclosing value, and bold is a depth count, so nested tags close in turn. A stray closing tag
// does nothing when its stack or count is empty.
std::vector<Atom> parse(const std::string& text, const TextLayoutSettings& s) {
    std::vector<Atom> atoms;
    std::vector<float> sizes;
    std::vector<Color> colors;
    int boldDepth = 0;
    const auto current = [&] {
        // The title setting wins over bold, so bold tags have no effect in a title.
        const FontFaceId face = s.title                   ? FontFaceId::Title
                                : s.bold || boldDepth > 0 ? FontFaceId::Bold
                                                          : FontFaceId::Regular;
        return Style{sizes.empty() ? s.pixelSize : sizes.back(), face,
                     colors.empty() ? s.color : colors.back()};
    };
    for (size_t i = 0; i < text.size();) {
        if (s.richText && text[i] == '<') {
            // A '<' with no '>' after it is no tag and falls through to be drawn as text.
            const size_t end = text.find('>', i);
            if (end != std::string::npos) {
                const std::string tag = text.substr(i + 1, end - i - 1);
                // Moves past the tag before looking at its name, so an unknown tag or one with a
                // bad value disappears from the text.
                i = end + 1;
                if (tag == "br") {
                    atoms.push_back({'\n', current()});
                } else if (tag == "b") {
                    ++boldDepth;
                } else if (tag == "/b") {
                    boldDepth = std::max(0, boldDepth - 1);
                } else if (tag.rfind("size=", 0) == 0) {
                    const std::string v = tag.substr(5);
                    char* e = nullptr;
                    const float n = std::strtof(v.c_str(), &e);
                    // Refuses text without a number, infinities, NaN and sizes of 0 or less. With
                    // a 32 px text, 50% gives 16 px, while a plain 20 at a unitScale of 2 gives
                    // 40.
                    if (e != v.c_str() && std::isfinite(n) && n > 0) {
                        // A percentage is of the text's own size, not of an enclosing tag's.
                        sizes.push_back(*e == '%' ? s.pixelSize * n / 100.0f : n * s.unitScale);
                    }
                } else if (tag == "/size") {
                    if (!sizes.empty()) sizes.pop_back();
                } else if (tag.rfind("color=", 0) == 0) {
                    Color c;
                    if (parseHexColor(tag.substr(6), c)) colors.push_back(c);
                } else if (tag == "/color") {
                    if (!colors.empty()) colors.pop_back();
                } else if (tag.rfind("icon=", 0) == 0) {
                    if (const int cp = iconCodepoint(tag.substr(5))) {
                        Style st = current();
                        // The icon takes the size and colour around it and changes only the face.
                        st.face = FontFaceId::Icons;
                        atoms.push_back({cp, st});
                    }
                }
                continue;
            }
        }
        const int cp = nextCodepoint(text, i);
        // Dropping the carriage return makes a CRLF pair a single line break.
        if (cp == '\r') continue;
        Style st = current();
        if (isIconCodepoint(cp)) st.face = FontFaceId::Icons;
        // A tab becomes one space, so it is also a place where a line can wrap.
        atoms.push_back({cp == '\t' ? ' ' : cp, st});
    }
    return atoms;
}

}  // namespace

// Works in passes: parse, break into lines, measure, place. Measuring has to finish before
// placing, since vertical alignment needs the total height. The passes must agree on every advance
// and kerning, or aligned lines would drift from their measured widths.
TextLayout layoutText(const std::string& text, const TextLayoutSettings& s, FontLibrary& fonts) {
    TextLayout out;
    if (!fonts.loaded()) return out;
    std::vector<Atom> atoms = parse(text, s);
    // A character the face lacks is shown as '?', both in measuring and in drawing. A space stays
    // a space even without a glyph, as only its advance matters.
    const auto glyphCp = [&](const Atom& a) {
        return fonts.faceOf(a.style.face).hasGlyph(a.cp) || a.cp == ' ' ? a.cp : '?';
    };
    // Advance of atom i after atom i - 1 on the same line.
    const auto advanceOf = [&](size_t i, bool firstOnLine) {
        const Atom& a = atoms[i];
        const FontFace& f = fonts.faceOf(a.style.face);
        float adv = f.advance(glyphCp(a), a.style.px);
        // Kerning tables belong to one face, so a pair that crosses from regular to bold gets
        // none.
        if (!firstOnLine && atoms[i - 1].style.face == a.style.face)
            adv += f.kerning(glyphCp(atoms[i - 1]), glyphCp(a), a.style.px);
        return adv;
    };

    // Atoms from begin up to, not including, end. The newline or space at which a line broke
    // belongs to neither line.
    struct Line {
        size_t begin, end;
        Style style;  // of an empty line
    };
    std::vector<Line> lines;
    size_t begin = 0;
    float x = 0;
    size_t lastSpace = SIZE_MAX;
    Style lineStyle{s.pixelSize,
                    s.title  ? FontFaceId::Title
                    : s.bold ? FontFaceId::Bold
                             : FontFaceId::Regular,
                    s.color};
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (atoms[i].cp == '\n') {
            // The newline's own style goes with the line, so a blank line gets the height of the
            // size in force there.
            lines.push_back({begin, i, atoms[i].style});
            begin = i + 1;
            x = 0;
            lastSpace = SIZE_MAX;
            lineStyle = atoms[i].style;
            continue;
        }
        float adv = advanceOf(i, i == begin);
        // Spaces never start a wrap, so they may hang over the edge. A word with no space before
        // it on its line stays whole and runs past the width.
        if (s.wrap && s.width > 0 && atoms[i].cp != ' ' && x + adv > s.width && lastSpace != SIZE_MAX) {
            lines.push_back({begin, lastSpace, atoms[lastSpace].style});
            begin = lastSpace + 1;
            lastSpace = SIZE_MAX;
            x = 0;
            // The atoms after the space move to the new line and are measured again, since the
            // first of them no longer has kerning. The current atom's advance is redone below
            // because it may be that first one.
            for (size_t k = begin; k < i; ++k) x += advanceOf(k, k == begin);
            adv = advanceOf(i, i == begin);
        }
        if (atoms[i].cp == ' ') lastSpace = i;
        x += adv;
    }
    // Added even when nothing is left, so empty text gives one empty line and a closing newline is
    // followed by another.
    lines.push_back({begin, atoms.size(), atoms.empty() ? lineStyle : atoms.back().style});

    // Line metrics.
    struct Metrics {
        float width, ascent, height;
    };
    std::vector<Metrics> metrics;
    float total = 0, widest = 0;
    for (const Line& l : lines) {
        Metrics m{0, 0, 0};
        float w = 0, visible = 0;
        for (size_t i = l.begin; i < l.end; ++i) {
            w += advanceOf(i, i == l.begin);
            // The width stops at the last character that is not a space, so trailing spaces do not
            // shift centred or right-aligned lines.
            if (atoms[i].cp != ' ') visible = w;
            const FontFace& f = fonts.faceOf(atoms[i].style.face);
            // The tallest ascent and line height win, so mixed sizes share one baseline and no
            // atom is taller than its line allows.
            m.ascent = std::max(m.ascent, f.ascent(atoms[i].style.px));
            m.height = std::max(m.height, f.lineHeight(atoms[i].style.px));
        }
        // No atom gave this line a size, so its stored style does.
        if (l.begin == l.end) {
            const FontFace& f = fonts.faceOf(l.style.face);
            m.ascent = f.ascent(l.style.px);
            m.height = f.lineHeight(l.style.px);
        }
        m.width = visible;
        metrics.push_back(m);
        total += m.height;
        widest = std::max(widest, m.width);
    }

    const int align = static_cast<int>(s.alignment);
    // The alignments are numbered row by row from the upper left: 5 gives column 2 and row 1, the
    // middle right.
    const int column = align % 3, row = align / 3;  // left/centre/right, upper/middle/lower
    float y = s.y;
    if (row == 1)
        y = s.y + (s.height - total) * 0.5f;
    else if (row == 2)
        y = s.y + s.height - total;
    out.top = y;
    out.height = total;
    out.width = widest;
    // Starts at the right edge, so taking the minimum with each line's pen finds where the
    // leftmost line begins.
    out.left = s.x + s.width;
    out.lineCount = static_cast<int>(lines.size());

    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        const Metrics& m = metrics[li];
        float pen = s.x;
        if (column == 1)
            pen = s.x + (s.width - m.width) * 0.5f;
        else if (column == 2)
            pen = s.x + s.width - m.width;
        out.left = std::min(out.left, pen);
        const float baseline = y + m.ascent;
        for (size_t i = l.begin; i < l.end; ++i) {
            const Atom& a = atoms[i];
            // Added before the glyph is placed, in the same way as advanceOf() counted it.
            if (i > l.begin && atoms[i - 1].style.face == a.style.face)
                pen += fonts.faceOf(a.style.face).kerning(glyphCp(atoms[i - 1]), glyphCp(a), a.style.px);
            const int cp = glyphCp(a);
            // A measuring call never gets as far as atlasOf(), so it bakes nothing. The pen still
            // advances below for spaces and for glyphs the atlas does not hold.
            if (cp != ' ' && !s.measureOnly) {
                const GlyphAtlas& atlas = fonts.atlasOf(a.style.face, a.style.px);
                if (const GlyphAtlas::Glyph* g = atlas.find(cp)) {
                    // Corrects for the rounding of baked sizes: 30 px text drawn from the 32 px
                    // atlas is scaled by 0.9375.
                    const float k = a.style.px / static_cast<float>(atlas.pixelSize);
                    out.glyphs.push_back({pen + g->x0 * k, baseline + g->y0 * k, pen + g->x1 * k,
                                          baseline + g->y1 * k, g->u0, g->v0, g->u1, g->v1, a.style.color,
                                          &atlas});
                }
            }
            pen += fonts.faceOf(a.style.face).advance(cp, a.style.px);
        }
        // Written for every line, so the values of the last one remain: the caret stands after the
        // final character, trailing spaces included.
        out.caretX = pen;
        out.caretY = y;
        out.caretHeight = m.height;
        y += m.height;
    }
    if (lines.size() == 1 && lines[0].begin == lines[0].end) out.left = out.caretX;
    return out;
}

}  // namespace rut
