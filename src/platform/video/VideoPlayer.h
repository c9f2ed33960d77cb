#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/video/ClipDecoder.h"
#include "platform/video/VideoClip.h"

namespace rut {

// Plays a clip onto a UI image. A worker opens the clip (finding a missing, cut or non-video file
// there), then decodes ahead into a short queue; each frame the player shows the picture that game
// time since play() has reached, looping at the end. The frame never waits for the worker, except
// in runs that must repeat exactly (headless, screenshots), where it waits for what it needs.
// Without decoding (headless) the frame number still follows game time.
class VideoPlayer : public Component {
    RUT_COMPONENT(VideoPlayer)
public:
    VideoClip clip;
    bool playOnAwake = false;
    bool isLooping = true;
    Ref<Image> targetImage;      // where frames show; the image on this object when empty
    int32_t maxFrameSize = 512;  // the longest side of a shown frame, in pixels

    ~VideoPlayer() override;

    void setClip(const VideoClip& c);
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // The clip has been looked at and can play.
    bool isPrepared() const { return prepared_; }
    // The frame of the clip that game time has reached, from 0; -1 while not playing or not yet
    // prepared.
    int64_t frame() const { return frame_; }
    const ClipInfo& info() const { return info_; }
    // The picture last shown (null until one is decoded).
    std::shared_ptr<const LiveTexture> texture() const { return texture_; }

    // Raised on the main thread, once per play(), when the clip cannot play; the player has stopped.
    Event<VideoPlayer&, const std::string&> errorReceived;

    // Whether frames are decoded into pictures (a window) or only counted (headless).
    static void setDecodeFrames(bool on);
    static bool decodeFrames();
    // Whether the frame waits for the worker's results so that every run sees the same frames.
    static void setWaitForWorker(bool on);
    static bool waitForWorker();

    void onEnable() override;
    void onFrame() override;
    void onDisable() override;
    void onDestroy() override;

    struct Job;

private:
    void poll();
    void fail(const std::string& why);
    Image* image() const;

    std::shared_ptr<Job> job_;
    std::shared_ptr<LiveTexture> texture_;
    ClipInfo info_;
    double startTime_ = 0;
    int64_t frame_ = -1;
    int64_t shownIndex_ = -1;
    bool playing_ = false;
    bool prepared_ = false;
};

void registerVideoTypes();

}  // namespace rut
