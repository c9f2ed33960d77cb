#pragma once
#include <memory>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/video/VideoPlayer.h"
#include "services/CPVideoList.h"

namespace Pelicorn {

// The cross-promotion button: plays the preview of one of the publisher's other
// games, picked at random by weight, and opens that game's store page when
// tapped. Its object carries the video player; a button sits on it or below it.
class CPButton : public rut::Component {
    RUT_COMPONENT(CPButton)
public:
    rut::Ref<rut::VideoPlayer> _vp;
    std::shared_ptr<CPVideoList> _videoList;
    int32_t _mediaIndex = 0;

    // The asset read when no list is assigned.
    static constexpr const char* kVideoListAsset = "resources/VideoList.json";

    void ShuffleVideo();
    void LinkToStore();
    void StopPlayback();

    // The weighted walk: the first entry whose weight exceeds what is left of
    // `r`; `previous` when the walk ends without one (r reached the total).
    static int32_t Pick(const std::vector<VideoAndUrl>& list, float r, int32_t previous);

    // The entry now shown, or null.
    const VideoAndUrl* current() const;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onApplicationFocus(bool focus) override;

private:
    void onVideoError(rut::VideoPlayer& player, const std::string& why);
    bool ready_ = false;
    int clickListener_ = -1;
    rut::Ref<rut::Component> clickButton_;
};

}  // namespace Pelicorn
