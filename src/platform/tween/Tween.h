#pragma once
// Tweens: a value animated from where it is to an end value over a duration.
//
//   engine.addSystem<TweenSystem>();
//   Tween::scale(button.transform(), Vector3(1.1f, 1.1f, 1.1f), 0.2f)
//       .setEase(Ease::Linear)
//       .setLoops(-1, LoopType::Yoyo);
//   TweenHandle shake = Tween::shakeRotation(camera.transform(), 0.4f, Vector3(0, 0, 6), 25, 90, true);
//   Tween::color(fuelIcon, Color::red(), 0.25f).setLoops(-1, LoopType::Yoyo);  // any getColor/setColor
//   Tween::to([&] { return volume; }, [&](float v) { volume = v; }, 0.0f, 1.0f).bindTo(owner);
//
// Timing. The TweenSystem advances every tween once a frame, after the frame routines, by the
// scaled frame time (or the unscaled one with setUnscaledTime()). A tween made before the tween
// phase of a frame (in onFrame, a routine, a button click) advances in that same frame; one made
// inside the tween phase (from another tween's callbacks) first advances in the next frame.
// The start value is read when the tween first advances past its delay, so a delayed tween
// starts from wherever the value is by then. Configure a tween in the builder chain that creates
// it: loops, delay and relative take effect only while it has not started. The ease is InOutQuad
// unless set; shakes and punches run Linear.
//
// Loops. setLoops(count, type): count is the number of passes, -1 for endless. A Restart pass
// runs start to end each time; Yoyo passes alternate start to end and end to start, so
// setLoops(2, LoopType::Yoyo) goes there and back. The delay is waited once, before the first pass.
//
// Lifetime. A tween is bound to its target (the transform, component or object it changes):
// once the target is destroyed the tween dies at its next update without touching it or calling
// anything. Tween::to() without a target is unbound: bind it with bindTo() when the getter or
// setter reaches into an object. onComplete runs once, when a finite tween ends, naturally or
// through kill(true); an endless tween never completes.
//
// Handles. Every call returns a TweenHandle, a weak reference: copying or dropping it does not
// affect the tween, and every call on a handle whose tween is gone does nothing.
#include <concepts>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Engine.h"
#include "platform/tween/Ease.h"

namespace rut {

enum class LoopType { Restart, Yoyo };
std::span<const std::pair<LoopType, const char*>> enumNames(LoopType);

namespace detail {
class TweenCore;
}

class TweenHandle {
public:
    TweenHandle() = default;

    // Builder; each returns the handle for chaining.
    TweenHandle setEase(Ease ease) const;
    TweenHandle setLoops(int count, LoopType type = LoopType::Restart) const;
    TweenHandle setDelay(float seconds) const;
    // The end value is an offset from the start value (for rotations: turned by it after the start).
    TweenHandle setRelative(bool relative = true) const;
    TweenHandle setUnscaledTime(bool unscaled = true) const;
    // Ties the tween's life to `target` (replacing any earlier target).
    TweenHandle bindTo(const Lifetime& target) const;
    TweenHandle onComplete(std::function<void()> fn) const;
    // After each update once the delay is over.
    TweenHandle onUpdate(std::function<void()> fn) const;

    // Stops the tween for good. With `complete` the value jumps to where the tween would end (an
    // endless tween: the end of the pass under way) and a finite tween's onComplete runs.
    void kill(bool complete = false) const;
    // Puts the value back at the start and holds the tween there, delay and loops reset; play()
    // goes on from there.
    void rewind() const;
    // rewind() then play().
    void restart() const;
    void pause() const;
    void play() const;

    // Not yet completed, killed or dead with its target.
    bool isActive() const;
    // Active and not paused.
    bool isPlaying() const;

private:
    friend class TweenSystem;
    explicit TweenHandle(std::weak_ptr<detail::TweenCore> core) : core_(std::move(core)) {}
    std::weak_ptr<detail::TweenCore> core_;
};

// Advances the tweens of its engine. Tweens made while the current engine has none are not made:
// the call logs an error and returns an empty handle.
class TweenSystem : public EngineSystem {
public:
    TweenSystem();
    ~TweenSystem() override;

    void afterRoutines(float deltaTime) override;

    // The current engine's tween system, or null.
    static TweenSystem* current();

    // Kills the live tweens whose target is `target`; returns how many.
    int killTweensOf(const Lifetime& target, bool complete = false);
    // The same for an object's tweens and those of its transform and components.
    int killTweensOf(const SceneObject& object, bool complete = false);
    int killAll(bool complete = false);
    int activeCount() const;

private:
    friend class Tween;
    TweenHandle add(std::shared_ptr<detail::TweenCore> tween);
    template <class Match>
    int killMatching(const Match& match, bool complete);
    std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
};

template <class T>
concept HasColor = std::derived_from<T, Lifetime> && requires(T& t, const Color& c) {
    { t.getColor() } -> std::convertible_to<Color>;
    t.setColor(c);
};

// Makes tweens; every one starts playing at once.
class Tween {
public:
    Tween() = delete;

    // World and local position.
    static TweenHandle move(Transform& t, const Vector3& end, float duration);
    static TweenHandle moveLocal(Transform& t, const Vector3& end, float duration);
    // Local scale.
    static TweenHandle scale(Transform& t, const Vector3& end, float duration);
    static TweenHandle scale(Transform& t, float end, float duration);
    // Euler angles in degrees, interpolated as given: from 0 to (0, 720, 0) is two full turns.
    static TweenHandle rotate(Transform& t, const Vector3& eulerEnd, float duration);
    static TweenHandle rotateLocal(Transform& t, const Vector3& eulerEnd, float duration);
    // The shortest way to the rotation.
    static TweenHandle rotate(Transform& t, const Quaternion& end, float duration);
    static TweenHandle rotateLocal(Transform& t, const Quaternion& end, float duration);

    // Anything with getColor() and setColor(Color), bound to it.
    template <HasColor T>
    static TweenHandle color(T& target, const Color& end, float duration) {
        T* p = &target;
        return to(
            target, [p] { return Color(p->getColor()); }, [p](const Color& c) { p->setColor(c); }, end,
            duration);
    }

    // Any value through a getter and a setter; bound to `target` when one is given.
    static TweenHandle to(std::function<float()> get, std::function<void(float)> set, float end,
                          float duration);
    static TweenHandle to(std::function<Vector3()> get, std::function<void(const Vector3&)> set,
                          const Vector3& end, float duration);
    static TweenHandle to(std::function<Color()> get, std::function<void(const Color&)> set, const Color& end,
                          float duration);
    static TweenHandle to(std::function<Quaternion()> get, std::function<void(const Quaternion&)> set,
                          const Quaternion& end, float duration);
    static TweenHandle to(const Lifetime& target, std::function<float()> get, std::function<void(float)> set,
                          float end, float duration);
    static TweenHandle to(const Lifetime& target, std::function<Vector3()> get,
                          std::function<void(const Vector3&)> set, const Vector3& end, float duration);
    static TweenHandle to(const Lifetime& target, std::function<Color()> get,
                          std::function<void(const Color&)> set, const Color& end, float duration);
    static TweenHandle to(const Lifetime& target, std::function<Quaternion()> get,
                          std::function<void(const Quaternion&)> set, const Quaternion& end, float duration);

    // Shakes of the local position, rotation (degrees about each axis) and scale: `vibrato` swings a
    // second, each at most `strength` on each axis, each heading off the reverse of the one before
    // by up to `randomness` degrees; with `fadeOut` the swings shrink to nothing. They end where
    // they began and run linearly unless eased otherwise. Draws come from rut::Random.
    static TweenHandle shakePosition(Transform& t, float duration, const Vector3& strength, int vibrato = 10,
                                     float randomness = 90, bool fadeOut = true);
    static TweenHandle shakeRotation(Transform& t, float duration, const Vector3& strength, int vibrato = 10,
                                     float randomness = 90, bool fadeOut = true);
    static TweenHandle shakeScale(Transform& t, float duration, const Vector3& strength, int vibrato = 10,
                                  float randomness = 90, bool fadeOut = true);
    // Adds `punch` to the local scale, then springs back through shrinking swings; each swing back
    // goes `elasticity` (0 to 1) as far past the start as the one before went out.
    static TweenHandle punchScale(Transform& t, const Vector3& punch, float duration, int vibrato = 10,
                                  float elasticity = 1);

    // Over the current engine's tween system.
    static int killTweensOf(const Lifetime& target, bool complete = false);
    static int killTweensOf(const SceneObject& object, bool complete = false);

private:
    static TweenHandle start(std::shared_ptr<detail::TweenCore> core, const Lifetime* target, float duration);
};

}  // namespace rut
