#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/data/Reflect.h"
#include "platform/video/VideoClip.h"

namespace Pelicorn {

// One promoted game: its preview clip, how often it is picked, and its store links.
struct VideoAndUrl {
    RUT_RECORD(VideoAndUrl)
    std::string name;
    rut::VideoClip videoClip;
    float weight = 1;
    std::string iosUrl;
    std::string androidUrl;

    // The store link on this platform.
    const std::string& url() const { return androidUrl; }
    // The application identifier after the link's first "?id=", to its end; none without one.
    std::optional<std::string> bundleID() const;
};

// The publisher's list of promoted games (the data asset "VideoList").
struct CPVideoList {
    RUT_RECORD(CPVideoList)
    std::vector<VideoAndUrl> list;

    int count() const { return static_cast<int>(list.size()); }
    VideoAndUrl& operator[](int i) { return list.at(static_cast<size_t>(i)); }
    const VideoAndUrl& operator[](int i) const { return list.at(static_cast<size_t>(i)); }
};

}  // namespace Pelicorn
