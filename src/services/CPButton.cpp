/*
 * Plays a preview picked by weight and sends taps to that entry's store page. onCreate finds the
 * list and player, drops unusable entries, sorts the rest and sets ready_, without which
 * ShuffleVideo and current do nothing useful. Enabling the component or regaining focus picks anew
 * and plays; disabling it or losing focus stops playback. A playback error removes the current
 * entry and picks again, until the list is empty and the object is destroyed. _mediaIndex links
 * these steps: the player, the tap and the error handler rely on it naming the entry shown.
 */
#include "services/CPButton.h"

#include <algorithm>

#include "platform/core/Random.h"
#include "platform/data/Reflect.h"
#include "platform/net/UrlOpener.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Controls.h"
#include "services/RuntimeSettings.h"
#include "services/TallowinLogger.h"

namespace Pelicorn {

void CPButton::reflect(rut::TypeBuilder<CPButton>& t) {
    t.field("_vp", &CPButton::_vp)
        .field("_videoList", &CPButton::_videoList)
        .field("_mediaIndex", &CPButton::_mediaIndex)
        .method("ShuffleVideo", &CPButton::ShuffleVideo)
        .method("LinkToStore", &CPButton::LinkToStore)
        .method("StopPlayback", &CPButton::StopPlayback);
}

void CPButton::onCreate() {
    if (!_videoList) {
        std::vector<rut::LoadError> errors;
        rut::LoadContext ctx(kVideoListAsset, errors);
        _videoList = std::static_pointer_cast<CPVideoList>(rut::loadAssetRecord(
            kVideoListAsset, rut::typeInfoOf<CPVideoList>(),
            [] { return std::static_pointer_cast<void>(std::make_shared<CPVideoList>()); }, ctx));
    }
    if (!_vp) _vp = rut::Ref<rut::VideoPlayer>(getComponent<rut::VideoPlayer>());

    std::vector<VideoAndUrl> none;
    // A reference, so the removals and the sort below change the CPVideoList itself, and whoever
    // shares it sees them.
    auto& list = _videoList ? _videoList->list : none;
    const std::string self = RuntimeSettings::Get().appId;
    // Runs backwards because erase shifts later entries down; index i - 1 still names the next one
    // to check.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        const VideoAndUrl& e = list[static_cast<size_t>(i)];
        const auto id = e.bundleID();
        // With an empty appId no entry counts as this game, and a link without "?id=" has no
        // identifier to match.
        if (id && !self.empty() && *id == self) {
            TallowinLogger::Warn("Removing " + e.name + " because it is targeting this game");
            list.erase(list.begin() + i);
        } else if (e.androidUrl.empty() || !e.videoClip) {
            TallowinLogger::Warn("Removing " + e.name + " because it does not contain store url or video");
            list.erase(list.begin() + i);
        }
    }
    // Heaviest first; equal weights keep the publisher's order.
    std::stable_sort(list.begin(), list.end(),
                     [](const VideoAndUrl& a, const VideoAndUrl& b) { return a.weight > b.weight; });

    if (list.empty()) {
        TallowinLogger::Error("No CP video and url found!");
        rut::destroy(object());
        return;
    }
    ready_ = true;
    if (auto* button = getComponentInChildren<rut::Button>(true)) {
        clickButton_ = rut::Ref<rut::Component>(button);
        rut::Ref<CPButton> self(this);
        clickListener_ = button->onClick.addListener([self](const std::string&) {
            if (self) self->LinkToStore();
        });
    }
    if (_vp) _vp->errorReceived.add(this, &CPButton::onVideoError);
}

void CPButton::onDestroy() {
    if (clickButton_ && clickListener_ >= 0)
        static_cast<rut::Button*>(clickButton_.get())->onClick.removeListener(clickListener_);
    if (_vp) _vp->errorReceived.remove(this, &CPButton::onVideoError);
}

void CPButton::onEnable() { ShuffleVideo(); }

void CPButton::onDisable() { StopPlayback(); }

void CPButton::onApplicationFocus(bool focus) {
    if (focus)
        ShuffleVideo();
    else
        StopPlayback();
}

void CPButton::StopPlayback() {
    if (_vp) _vp->stop();
}

void CPButton::ShuffleVideo() {
    if (!ready_ || !_videoList || _videoList->list.empty()) return;
    auto& list = _videoList->list;
    float total = 0;
    for (auto& e : list) total += e.weight;
    _mediaIndex = Pick(list, rut::Random::range(0.0f, total), _mediaIndex);
    // The previous pick stays when the walk picks nothing; it may be gone since.
    if (_mediaIndex < 0 || _mediaIndex >= static_cast<int32_t>(list.size())) _mediaIndex = 0;
    if (!_vp) return;
    _vp->setClip(list[static_cast<size_t>(_mediaIndex)].videoClip);
    _vp->play();
}

// With weights 3 and 1, r = 2.5 picks index 0; r = 3.5 is not below 3, leaves 0.5 and picks index
// 1; r = 4 leaves 1, then 0, and returns previous. The test is strict, so an entry of weight 0 is
// not picked for r of 0 or more.
int32_t CPButton::Pick(const std::vector<VideoAndUrl>& list, float r, int32_t previous) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (r < list[i].weight) return static_cast<int32_t>(i);
        r -= list[i].weight;
    }
    return previous;
}

void CPButton::LinkToStore() {
    const VideoAndUrl* e = current();
    if (!e) return;
    rut::UrlOpener::open(e->url());
}

const VideoAndUrl* CPButton::current() const {
    // The range is checked here because the list's operator[] uses at, which throws outside it.
    if (!ready_ || !_videoList || _mediaIndex < 0 || _mediaIndex >= _videoList->count()) return nullptr;
    return &(*_videoList)[_mediaIndex];
}

// A clip that turns out missing, cut short or not a video: the entry goes as
// one without a video, and another is picked.
void CPButton::onVideoError(rut::VideoPlayer&, const std::string&) {
    if (!_videoList || _mediaIndex < 0 || _mediaIndex >= _videoList->count()) return;
    auto& list = _videoList->list;
    TallowinLogger::Warn("Removing " + list[static_cast<size_t>(_mediaIndex)].name +
                         " because it does not contain store url or video");
    list.erase(list.begin() + _mediaIndex);
    if (list.empty()) {
        ready_ = false;
        TallowinLogger::Error("No CP video and url found!");
        rut::destroy(object());
        return;
    }
    // The following entry has slid into this index. Removing the last of three, index 2, leaves a
    // size of 2, so the index returns to 0.
    if (_mediaIndex >= static_cast<int32_t>(list.size())) _mediaIndex = 0;
    // While inactive nothing needs to play; onEnable picks when the button comes back.
    if (isActiveAndEnabled()) ShuffleVideo();
}

}  // namespace Pelicorn
