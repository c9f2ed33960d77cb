#pragma once
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace rut {

// The decoding libraries' entry points the clip decoder calls, by library.
#define RUT_VIDEO_FUNCTIONS(X)                \
    X(avutil, av_dict_free)                   \
    X(avutil, av_dict_set)                    \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_log_set_level)               \
    X(avutil, av_strerror)                    \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_flush_buffers)         \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_send_packet)           \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_read_frame)                \
    X(avformat, av_seek_frame)                \
    X(avformat, avformat_close_input)         \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_open_input)          \
    X(avformat, avformat_seek_file)           \
    X(swscale, sws_freeContext)               \
    X(swscale, sws_getCachedContext)          \
    X(swscale, sws_scale)

// The video libraries, opened the first time a clip is: they and the seventy-odd libraries they
// pull in cost every start of the game tens of milliseconds before its first frame, and most runs
// never show a clip. Loaded by the major version the headers were built for, so the structures the
// decoder reads match.
class VideoLibraries {
public:
#define RUT_VIDEO_POINTER(lib, name) decltype(&::name) name = nullptr;
    RUT_VIDEO_FUNCTIONS(RUT_VIDEO_POINTER)
#undef RUT_VIDEO_POINTER

    // The loaded libraries, set quiet, or null with why not (the same answer every call).
    static const VideoLibraries* get(std::string& why);
};

}  // namespace rut
