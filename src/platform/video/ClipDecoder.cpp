/*
 * Opens a local video file, checks that it is complete and within the limits, and hands out its
 * frames in turn as RGBA pictures. open() reads through all packets to count frames and derive
 * rate and length, sets up the decoder, tries one frame and seeks back, so that next() starts with
 * the first frame; rewind() repeats that seek. The library objects belong to Impl, which releases
 * them before another open and on destruction. Failures return false with a reason in why, while
 * the end of the clip returns false with ended set.
 */
#include "platform/video/ClipDecoder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/video/VideoLibraries.h"

namespace rut {

namespace {

std::string avError(const VideoLibraries* av, int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av->av_strerror(code, buf, sizeof buf);
    return buf;
}

// Zero marks a ratio the file left unset or that makes no sense, so callers can try another
// source. 30000/1001 gives about 29.97.
double rate(AVRational r) { return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0; }

}  // namespace

struct ClipDecoder::Impl {
    const VideoLibraries* av = nullptr;  // set by the first open that finds the libraries
    ClipLimits limits;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    // The index the next delivered frame gets; seekStart() sets it back to 0.
    int64_t nextIndex = 0;
    // Set once the file has no more packets and the decoder has been told to give up the frames it
    // still holds.
    bool draining = false;
    int shownWidth = 0, shownHeight = 0;

    ~Impl() { close(); }

    // Can be called repeatedly and after an open that stopped halfway: the free calls accept null
    // and reset the pointers passed by address. sws_freeContext takes the pointer itself, so
    // scaler is reset by hand. With av still null nothing was ever allocated.
    void close() {
        if (!av) return;
        av->sws_freeContext(scaler);
        scaler = nullptr;
        av->av_frame_free(&frame);
        av->av_packet_free(&packet);
        av->avcodec_free_context(&codec);
        av->avformat_close_input(&format);
        stream = -1;
    }

    // Reads and decodes until a frame comes out. 1: a frame; 0: the end; -1: an error.
    int decodeOne(std::string& why) {
        // Asks for a frame first and feeds a packet only when the decoder wants more input, as one
        // packet need not yield a frame at once.
        for (;;) {
            int r = av->avcodec_receive_frame(codec, frame);
            if (r == 0) return 1;
            if (r == AVERROR_EOF) return 0;
            if (r != AVERROR(EAGAIN)) {
                why = "cannot decode: " + avError(av, r);
                return -1;
            }
            if (draining) return 0;
            r = av->av_read_frame(format, packet);
            if (r == AVERROR_EOF) {
                draining = true;
                // The null packet starts the flush: following rounds return the frames held back
                // for reordering, then the end.
                av->avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (r < 0) {
                why = "unreadable: " + avError(av, r);
                return -1;
            }
            // Packets of other streams, such as sound, are read and dropped.
            if (packet->stream_index == stream) {
                r = av->avcodec_send_packet(codec, packet);
                if (r < 0 && r != AVERROR(EAGAIN)) {
                    av->av_packet_unref(packet);
                    why = "cannot decode: " + avError(av, r);
                    return -1;
                }
            }
            // Each packet read holds a reference to its data, which must be released before the
            // next read.
            av->av_packet_unref(packet);
        }
    }

    bool seekStart(std::string& why) {
        int r = av->av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
        // Second try for files that refuse the first seek: any stream, at any position up to 0.
        if (r < 0) r = av->avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0);
        if (r < 0) {
            why = "cannot go back to the start: " + avError(av, r);
            return false;
        }
        // Drops frames left from the old position, and lets a decoder that was drained to the end
        // accept packets again.
        av->avcodec_flush_buffers(codec);
        draining = false;
        nextIndex = 0;
        return true;
    }
};

ClipDecoder::ClipDecoder(ClipLimits limits) : impl_(std::make_unique<Impl>()) { impl_->limits = limits; }
ClipDecoder::~ClipDecoder() = default;

bool ClipDecoder::open(const std::string& file, ClipInfo& info, std::string& why) {
    Impl& d = *impl_;
    // Done before any check, so after a failed open the previous clip is gone as well.
    d.close();
    std::string unavailable;
    d.av = VideoLibraries::get(unavailable);
    if (!d.av) {
        why = "no video decoding here (" + unavailable + ")";
        return false;
    }
    const VideoLibraries* av = d.av;
    std::error_code ec;
    // The error_code forms report failure without throwing; a directory is refused here too.
    if (!std::filesystem::is_regular_file(file, ec)) {
        why = "missing file";
        return false;
    }
    const auto bytes = std::filesystem::file_size(file, ec);
    if (ec || static_cast<int64_t>(bytes) > d.limits.maxFileBytes) {
        why = "file too large";
        return false;
    }
    // Only the file itself: a clip must never make the library open another resource.
    AVDictionary* options = nullptr;
    av->av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = av->avformat_open_input(&d.format, file.c_str(), nullptr, &options);
    // The call leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av->av_dict_free(&options);
    if (r < 0) {
        why = "not a video (" + avError(av, r) + ")";
        return false;
    }
    if ((r = av->avformat_find_stream_info(d.format, nullptr)) < 0) {
        why = "not a video (" + avError(av, r) + ")";
        return false;
    }
    // The library reads a still image (a PNG renamed) as a clip of one frame: that is no video.
    const std::string container = d.format->iformat && d.format->iformat->name ? d.format->iformat->name : "";
    // Single-image readers have names such as png_pipe, hence the test on the last five
    // characters.
    if (container == "image2" ||
        (container.size() > 5 && container.compare(container.size() - 5, 5, "_pipe") == 0)) {
        why = "not a video (an image)";
        return false;
    }
    const AVCodec* codec = nullptr;
    d.stream = av->av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d.stream < 0 || !codec) {
        why = d.stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for its video"
                                                    : "not a video (no picture in it)";
        return false;
    }
    AVStream* st = d.format->streams[d.stream];
    const int w = st->codecpar->width, h = st->codecpar->height;
    if (w <= 0 || h <= 0) {
        why = "not a video (no picture size)";
        return false;
    }
    // Checked before a decoder exists, so oversized frames are never allocated. next() checks
    // again, since a stream can change size midway.
    if (w > d.limits.maxStoredSide || h > d.limits.maxStoredSide) {
        why = "frames too large (" + std::to_string(w) + " x " + std::to_string(h) + ")";
        return false;
    }

    // Every packet once: a file cut short or damaged shows here.
    d.packet = av->av_packet_alloc();
    d.frame = av->av_frame_alloc();
    int64_t packets = 0, endTs = AV_NOPTS_VALUE, firstTs = AV_NOPTS_VALUE;
    bool corrupt = false;
    for (;;) {
        r = av->av_read_frame(d.format, d.packet);
        if (r == AVERROR_EOF) break;
        if (r < 0) {
            why = "damaged or truncated (" + avError(av, r) + ")";
            return false;
        }
        if (d.packet->stream_index == d.stream) {
            ++packets;
            if (d.packet->flags & AV_PKT_FLAG_CORRUPT) corrupt = true;
            if (d.packet->pts != AV_NOPTS_VALUE) {
                // Packets arrive in decoding order, so times can jump back and both ends must be
                // searched for. Times 0, 3, 1, 2 with duration 1 give first 0 and end 4.
                if (firstTs == AV_NOPTS_VALUE || d.packet->pts < firstTs) firstTs = d.packet->pts;
                const int64_t end = d.packet->pts + std::max<int64_t>(d.packet->duration, 0);
                if (endTs == AV_NOPTS_VALUE || end > endTs) endTs = end;
            }
        }
        av->av_packet_unref(d.packet);
        // Tested inside the loop so that an overlong file is not read to its end; exactly
        // maxFrames still passes.
        if (packets > d.limits.maxFrames) {
            why = "too long (over " + std::to_string(d.limits.maxFrames) + " frames)";
            return false;
        }
    }
    if (packets == 0) {
        why = "no frames";
        return false;
    }
    if (corrupt) {
        why = "damaged (corrupt frames)";
        return false;
    }
    double fps = rate(st->avg_frame_rate);
    if (fps <= 0) fps = rate(st->r_frame_rate);
    const double tb = rate(st->time_base);
    double covered = 0;
    // Measured from the first time stamp, as a clip need not start at 0: 500 to 2500 at 1/1000 s
    // is 2 seconds.
    if (endTs != AV_NOPTS_VALUE && tb > 0) covered = static_cast<double>(endTs - firstTs) * tb;
    // Last resort when the file states no rate: 50 packets over 2 seconds give 25.
    if (fps <= 0 && covered > 0) fps = static_cast<double>(packets) / covered;
    if (fps <= 0 || fps > 240) {
        why = "no usable frame rate";
        return false;
    }
    // What the file says it holds against what it does: a cut file keeps its header.
    double declared = 0;
    // The stream's length counts in its own time base, the container's in AV_TIME_BASE units.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0 && tb > 0)
        declared = static_cast<double>(st->duration) * tb;
    else if (d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0)
        declared = static_cast<double>(d.format->duration) / AV_TIME_BASE;
    if (covered <= 0) covered = static_cast<double>(packets) / fps;
    // Allows for rounding by one and a half frames plus two percent: a declared 10 s at 30 frames
    // per second is refused below 9.8 - 0.05 = 9.75 s.
    if ((st->nb_frames > 0 && packets < st->nb_frames) ||
        (declared > 0 && covered + 1.5 / fps < declared * 0.98)) {
        why = "truncated (frames for " + std::to_string(static_cast<int>(covered * 1000)) + " ms of " +
              std::to_string(static_cast<int>(declared * 1000)) + " ms)";
        return false;
    }

    d.codec = av->avcodec_alloc_context3(codec);
    if (!d.codec || av->avcodec_parameters_to_context(d.codec, st->codecpar) < 0) {
        why = "no decoder for its video";
        return false;
    }
    d.codec->thread_count = 1;  // already on a worker of its own
    if ((r = av->avcodec_open2(d.codec, codec, nullptr)) < 0) {
        why = "no decoder for its video (" + avError(av, r) + ")";
        return false;
    }
    // The packet count left the reader at the end of the file, so the trial frame needs a seek
    // first, and a second seek puts that frame back for next().
    if (!d.seekStart(why)) return false;
    if (d.decodeOne(why) != 1) {
        // Reaching the end without a frame is no error to decodeOne(), which then sets no reason.
        if (why.empty()) why = "no frame decodes";
        return false;
    }
    if (!d.seekStart(why)) return false;

    const int side = std::max(w, h), bound = std::max(16, d.limits.maxShownSide);
    // Pictures are only ever shrunk, keeping their proportions. With a bound of 1280, 1920 x 1078
    // becomes 1280 x 719, and clearing the lowest bit makes that 718; both sides stay even and at
    // least 2.
    const double scale = side > bound ? static_cast<double>(bound) / side : 1.0;
    d.shownWidth = std::max(2, static_cast<int>(std::lround(w * scale)) & ~1);
    d.shownHeight = std::max(2, static_cast<int>(std::lround(h * scale)) & ~1);

    info.width = w;
    info.height = h;
    info.frameRate = fps;
    info.frameCount = packets;
    info.duration = static_cast<double>(packets) / fps;
    return true;
}

bool ClipDecoder::next(DecodedFrame& out, bool convert, bool& ended, std::string& why) {
    Impl& d = *impl_;
    const VideoLibraries* av = d.av;
    ended = false;
    if (!d.codec) {
        why = "no clip open";
        return false;
    }
    const int r = d.decodeOne(why);
    if (r == 0) {
        ended = true;
        return false;
    }
    if (r < 0) return false;
    if (d.frame->width <= 0 || d.frame->height <= 0 || d.frame->width > d.limits.maxStoredSide ||
        d.frame->height > d.limits.maxStoredSide) {
        av->av_frame_unref(d.frame);
        why = "frames too large";
        return false;
    }
    out.index = d.nextIndex++;
    out.width = d.shownWidth;
    out.height = d.shownHeight;
    // The frame still had to be decoded, since later ones may build on it. Skipping the conversion
    // saves its cost; index and size are set, rgba is not touched.
    if (!convert) {
        av->av_frame_unref(d.frame);
        return true;
    }
    // Returns the same scaler while sizes and format stay equal and otherwise replaces it, so the
    // result must be stored each time.
    d.scaler = av->sws_getCachedContext(
        d.scaler, d.frame->width, d.frame->height, static_cast<AVPixelFormat>(d.frame->format), d.shownWidth,
        d.shownHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler) {
        av->av_frame_unref(d.frame);
        why = "cannot convert its pictures";
        return false;
    }
    out.rgba.resize(static_cast<size_t>(d.shownWidth) * static_cast<size_t>(d.shownHeight) * 4);
    // RGBA is a single plane with rows packed at four bytes per pixel, so the other three entries
    // stay empty.
    uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {d.shownWidth * 4, 0, 0, 0};
    av->sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height, dst, dstStride);
    av->av_frame_unref(d.frame);
    return true;
}

bool ClipDecoder::rewind(std::string& why) {
    if (!impl_->codec) {
        why = "no clip open";
        return false;
    }
    return impl_->seekStart(why);
}

}  // namespace rut
