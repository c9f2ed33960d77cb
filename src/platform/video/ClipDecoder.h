#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rut {

// What a look through a clip file found.
struct ClipInfo {
    int width = 0;  // of the stored picture
    int height = 0;
    double frameRate = 0;
    int64_t frameCount = 0;
    double duration = 0;  // seconds, as the frames cover it
};

// One picture, scaled to fit the decoder's size bound, RGBA, top row first.
struct DecodedFrame {
    int64_t index = 0;  // from the start of the clip
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Limits on what a clip may be: anything past them is refused as not a usable video.
struct ClipLimits {
    int maxStoredSide = 4096;     // the picture in the file
    int maxShownSide = 512;       // frames handed out are scaled down to this
    int64_t maxFrames = 60 * 60;  // a preview, not a film
    int64_t maxFileBytes = 64ll << 20;
};

// Reads one clip file with FFmpeg's libraries. Not thread-safe; one decoder per worker.
class ClipDecoder {
public:
    explicit ClipDecoder(ClipLimits limits = {});
    ~ClipDecoder();
    ClipDecoder(const ClipDecoder&) = delete;
    ClipDecoder& operator=(const ClipDecoder&) = delete;

    // Opens the file and reads every packet of its video stream once, so that a missing, truncated,
    // damaged or non-video file is found here rather than halfway through playback. The first
    // frame is decoded too. False with `why` (one phrase) when the clip cannot be played.
    bool open(const std::string& file, ClipInfo& info, std::string& why);

    // The next frame in order; at the end of the clip false (`ended` set) or, with an error, false
    // with `why`. `convert` false skips the scaling for frames nobody will see.
    bool next(DecodedFrame& out, bool convert, bool& ended, std::string& why);
    // Back to the first frame.
    bool rewind(std::string& why);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rut
