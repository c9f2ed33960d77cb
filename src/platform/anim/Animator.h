#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimatorOverrideController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace rut {

// Plays an animation clip on its object tree at a playback speed: the clip of `controller`'s slot
// `slot`, or `clip` when there is no controller. Advances each frame by scaled time times speed.
class Animator : public Component {
    RUT_COMPONENT(Animator)
public:
    float speed = 1;
    std::shared_ptr<AnimatorOverrideController> controller;
    std::string slot = "ai_1";
    std::shared_ptr<AnimationClip> clip;
    bool loop = false;  // otherwise the clip holds its last pose and stops
    bool playOnStart = true;

    // The clip that plays now: the controller's slot, else `clip`; null when neither gives one.
    std::shared_ptr<AnimationClip> currentClip() const;

    void play();  // from the start
    void stop();  // holds the current pose
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    // Time as a fraction of the clip's duration, 0 to 1.
    float normalizedTime() const;
    // Jumps and poses the tree there, playing or not.
    void setTime(float seconds);
    void setNormalizedTime(float t);

    void onStart() override;
    void onFrame() override;

private:
    void bind();
    void applyPose();

    std::shared_ptr<AnimationClip> bound_;  // the clip the bindings were made for
    std::vector<Ref<Transform>> bindings_;  // the object of each of its tracks
    bool playing_ = false;
    float time_ = 0;
};

void registerAnimTypes();

}  // namespace rut
