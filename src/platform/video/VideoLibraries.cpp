/*
 * Opens four FFmpeg libraries with dlopen and collects the addresses of the functions the clip
 * decoder calls. The first get() runs load(), which stops at the first file or function it cannot
 * find. Later calls read the kept result, be it the table or the reason it could not be filled.
 */
#include "platform/video/VideoLibraries.h"

#include <dlfcn.h>

#include <mutex>

namespace rut {

namespace {

#define RUT_STR2(x) #x
// The extra level lets the version macro expand before # quotes it; RUT_STR2 alone would put the
// macro's name into the file name.
#define RUT_STR(x) RUT_STR2(x)
constexpr const char* kAvutil = "libavutil.so." RUT_STR(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." RUT_STR(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." RUT_STR(LIBAVFORMAT_VERSION_MAJOR);
constexpr const char* kSwscale = "libswscale.so." RUT_STR(LIBSWSCALE_VERSION_MAJOR);

struct Loaded {
    VideoLibraries libraries;
    std::string why;
    bool ok = false;
};

Loaded load() {
    Loaded out;
    struct Handle {
        const char* file;
        void* handle;
    };
    // Each is kept for the life of the process, as a linked library would be.
    Handle avutil{kAvutil, nullptr}, avcodec{kAvcodec, nullptr}, avformat{kAvformat, nullptr},
        swscale{kSwscale, nullptr};
    for (Handle* h : {&avutil, &avcodec, &avformat, &swscale}) {
        h->handle = dlopen(h->file, RTLD_NOW | RTLD_LOCAL);
        if (!h->handle) {
            const char* e = dlerror();
            out.why = std::string("cannot load ") + h->file + (e ? std::string(": ") + e : "");
            return out;
        }
    }
// The return leaves load() itself, so `ok` stays false after a missing function.
#define RUT_VIDEO_RESOLVE(lib, name)                                                    \
    out.libraries.name = reinterpret_cast<decltype(&::name)>(dlsym(lib.handle, #name)); \
    if (!out.libraries.name) {                                                          \
        out.why = std::string(lib.file) + " lacks " #name;                              \
        return out;                                                                     \
    }
    RUT_VIDEO_FUNCTIONS(RUT_VIDEO_RESOLVE)
#undef RUT_VIDEO_RESOLVE
    // Their own chatter would go to standard error; what matters is said in our log lines.
    out.libraries.av_log_set_level(AV_LOG_QUIET);
    out.ok = true;
    return out;
}

}  // namespace

const VideoLibraries* VideoLibraries::get(std::string& why) {
    static std::once_flag once;
    static Loaded loaded;
    // Threads that arrive during the first load wait here until it ends; a failure is kept too and
    // not tried again.
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok) {
        why = loaded.why;
        return nullptr;
    }
    return &loaded.libraries;
}

}  // namespace rut
