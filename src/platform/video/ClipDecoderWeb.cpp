#include <stb_image.h>

#include <fstream>
#include <iterator>

#include "platform/video/ClipDecoder.h"

namespace rut {

// The browser has no FFmpeg (and its threads cannot open libraries), so a clip shows the still the
// web build took of its first frame (`<clip>.still.png`, beside it): one picture for the whole clip.
struct ClipDecoder::Impl {
    ClipLimits limits;
    DecodedFrame still;
    bool shown = false;
};

ClipDecoder::ClipDecoder(ClipLimits limits) : impl_(std::make_unique<Impl>()) { impl_->limits = limits; }
ClipDecoder::~ClipDecoder() = default;

bool ClipDecoder::open(const std::string& file, ClipInfo& info, std::string& why) {
    std::ifstream in(file + ".still.png", std::ios::binary);
    if (!in) {
        why = "no still of the clip";
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!px) {
        why = "the clip's still cannot be read";
        return false;
    }
    if (w > impl_->limits.maxStoredSide || h > impl_->limits.maxStoredSide) {
        stbi_image_free(px);
        why = "the clip's still is too large";
        return false;
    }
    impl_->still.index = 0;
    impl_->still.width = w;
    impl_->still.height = h;
    impl_->still.rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    impl_->shown = false;
    info = ClipInfo{w, h, 1.0, 1, 1.0};
    return true;
}

bool ClipDecoder::next(DecodedFrame& out, bool, bool& ended, std::string&) {
    ended = impl_->shown;
    if (ended) return false;
    impl_->shown = true;
    out = impl_->still;
    return true;
}

bool ClipDecoder::rewind(std::string&) {
    impl_->shown = false;
    return true;
}

}  // namespace rut
