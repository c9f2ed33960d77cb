#pragma once
#include <cstdint>
#include <span>
#include <utility>

#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

namespace rut {

enum class TweenKind {
    Move,
    MoveLocal,
    Rotate,
    RotateLocal,
    Scale,
    ShakePosition,
    ShakeRotation,
    ShakeScale,
    PunchScale
};
std::span<const std::pair<TweenKind, const char*>> enumNames(TweenKind);

// A tween of its own object's transform set up in data, for the pulses and pops a scene file
// describes. Plays each time the object is enabled (unless playOnEnable is off) and, on disable,
// puts the transform back where that play started, so showing the object again replays the same.
class TweenPlayer : public Component {
    RUT_COMPONENT(TweenPlayer)
public:
    TweenKind kind = TweenKind::Scale;
    // The end value (Euler degrees for rotations), or the strength of a shake or punch.
    Vector3 value = Vector3::one();
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::InOutQuad;
    int32_t loops = 1;
    LoopType loopType = LoopType::Restart;
    bool relative = false;
    bool unscaledTime = false;
    bool playOnEnable = true;
    int32_t vibrato = 10;   // shakes and punches
    float randomness = 90;  // shakes
    bool fadeOut = true;    // shakes
    float elasticity = 1;   // punches

    // Starts the tween from the current placement, rewinding one already playing.
    void play();
    // Stops it, putting the transform back where the play started; with `complete` it jumps to
    // the end instead.
    void stop(bool complete = false);
    const TweenHandle& tween() const { return tween_; }

    void onEnable() override;
    void onDisable() override;

private:
    void playSwings(Transform& t);
    TweenHandle tween_;
};

// Registers the tween component types for data files.
void registerTweenTypes();

}  // namespace rut
