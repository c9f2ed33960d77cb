#pragma once
#include "platform/anim/Animator.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Sets the playback speed of the rival's recorded drive: a pace that grows with the player's level,
// a catch-up pace while the player leads, slowed after a failed run.
class AiController : public rut::Component {
    RUT_COMPONENT(AiController)
public:
    rut::Ref<rut::Animator> mAnimator;
    float mySpeed = 0;  // the pace last chosen, before the fail multiplier

    // Re-deciding only every this many frames is part of the feel: a change lands up to 39 late.
    static constexpr int kCheckEvery = 40;
    static constexpr float kCatchUpGap = 18;
    static constexpr float kCatchUpPace = 1.6f;

    void onStart() override;
    void onFrame() override;
};
