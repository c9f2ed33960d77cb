/*
 * Registers the fields of the promoted-game records and takes the application identifier out of a
 * store link.
 */
#include "services/CPVideoList.h"

namespace Pelicorn {

void VideoAndUrl::reflect(rut::TypeBuilder<VideoAndUrl>& t) {
    t.field("name", &VideoAndUrl::name)
        .field("videoClip", &VideoAndUrl::videoClip)
        .field("weight", &VideoAndUrl::weight)
        .field("iosUrl", &VideoAndUrl::iosUrl)
        .field("androidUrl", &VideoAndUrl::androidUrl);
}

void CPVideoList::reflect(rut::TypeBuilder<CPVideoList>& t) { t.field("list", &CPVideoList::list); }

std::optional<std::string> VideoAndUrl::bundleID() const {
    const auto at = androidUrl.find("?id=");
    if (at == std::string::npos) return std::nullopt;
    // Skips the four characters of "?id=": "x?id=com.a" gives "com.a", and a link ending there
    // gives an empty string.
    return androidUrl.substr(at + 4);
}

}  // namespace Pelicorn
