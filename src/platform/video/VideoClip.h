#pragma once
#include <string>

#include "platform/data/Reflect.h"

namespace rut {

// A video file under the assets folder. Whether it plays is found when it is played, on the
// decoding worker, so data naming a missing clip still loads.
struct VideoClip {
    std::string path;

    explicit operator bool() const { return !path.empty(); }
    bool operator==(const VideoClip& o) const { return path == o.path; }
};

template <>
struct FieldTraits<VideoClip> {  // a clip path, or null for none
    static void read(VideoClip& m, const Json& j, LoadContext& ctx) {
        if (j.is_null())
            m = {};
        else if (j.is_string())
            m = VideoClip{j.get<std::string>()};
        else
            ctx.error(std::string("expected a video clip path, got ") + jsonKindName(j));
    }
};

}  // namespace rut
