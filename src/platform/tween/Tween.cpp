/*
 * Animates values over time through a getter and a setter. The factory functions wrap an object's
 * accessors in a ValueTween or PathTween, and start() hands it to the TweenSystem, which holds the
 * owning reference while handles hold weak ones. On each update advance() uses up the delay, has
 * begin() read the start value once, turns elapsed time into a pass and a position within it, and
 * lets apply() write the eased result. Ending a tween only sets its dead flag; the sweep at the
 * end of afterRoutines() removes it.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/SceneObject.h"

namespace rut {

namespace detail {

// The clock, loops and callbacks common to all tweens; subclasses supply only the reading and
// writing of the value. begin() has to run before the first apply(), since it fills in what
// apply() starts from.
class TweenCore {
public:
    virtual ~TweenCore() = default;

    // Reads the start value (and resolves a relative end) when the tween first gets past its delay.
    virtual void begin() = 0;
    // Sets the value at `t` of a forward pass: 0 the start, 1 the end. Eases may overshoot.
    virtual void apply(float t) = 0;

    // An unbound tween has a null target and so is never gone.
    bool targetGone() const { return target && targetLife.expired(); }
    bool endless() const { return loops < 0; }
    int passes() const { return std::max(1, loops); }
    bool live() const { return !dead && !targetGone(); }

    // Moves the clock by dt seconds and writes the value for the new time. The caller has already
    // ruled out dead, paused and orphaned tweens.
    void advance(float dt) {
        if (!started) {
            delayWaited += dt;
            if (delayWaited < delay) return;
            // What is left of the frame after the delay goes into the first pass: with a delay of
            // 0.25 and frames of 0.1, the third frame has waited 0.3 and passes on 0.05.
            dt = delayWaited - delay;
            started = true;
            // Skipped on a replay after rewind(): reading again would take the value as it is then
            // for the start.
            if (!begun) {
                begin();
                begun = true;
            }
        }
        elapsed += dt;
        // A finite tween lands exactly on the end of its last pass, however far the frame
        // overshot. One with no duration does so on its first update past the delay.
        if (!endless() && (duration <= 0 || elapsed >= passes() * static_cast<double>(duration))) {
            applyPass(passes() - 1, 1);
            notify(onUpdate);
            finish(true);
            return;
        }
        // Only an endless tween without duration gets here; it holds the end value and avoids the
        // division by zero below.
        if (duration <= 0) {
            applyPass(0, 1);
        } else {
            // With a duration of 0.5 and 1.2 elapsed, 2.4 passes are done: pass 2, at 0.4 of its
            // length.
            const double passesDone = std::floor(elapsed / duration);
            applyPass(static_cast<long long>(passesDone),
                      static_cast<float>(elapsed / duration - passesDone));
        }
        notify(onUpdate);
    }

    // Without complete, or once the target is gone, no value is written and no callback runs. A
    // second call does nothing, so a callback may kill its own tween after it has finished.
    void kill(bool complete) {
        if (dead) return;
        if (!complete || targetGone()) {
            dead = true;
            return;
        }
        // A tween killed during its delay has no start value yet, and both a relative end and a
        // path's base depend on it.
        if (!begun) {
            begin();
            begun = true;
        }
        // For a Yoyo tween the end of an odd pass is the start value, so completing setLoops(2,
        // Yoyo) puts the value back where it began.
        applyPass(endless() ? currentPass() : passes() - 1, 1);
        finish(!endless());
    }

    void rewind() {
        // A tween that never read its start has written nothing, so there is nothing to put back.
        if (begun && !targetGone()) applyPass(0, 0);
        elapsed = 0;
        delayWaited = 0;
        started = false;
        paused = true;
    }

    float duration = 0;
    float delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::InOutQuad;
    bool relative = false;
    bool unscaled = false;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    // Used for identity comparisons and the null test only; whether the object still exists is
    // told by targetLife.
    const Lifetime* target = nullptr;
    std::weak_ptr<const void> targetLife;

    // Grows over all passes and is not wrapped at the end of each; a double keeps the position
    // within a pass fine even after a long endless run.
    double elapsed = 0;  // within the passes, the delay excluded
    float delayWaited = 0;
    bool started = false;  // past the delay
    bool begun = false;    // start value read; kept through rewinds so a replay starts at the same place
    bool paused = false;
    bool dead = false;

private:
    long long currentPass() const {
        return duration > 0 ? static_cast<long long>(std::floor(elapsed / duration)) : 0;
    }
    // Passes count from 0, and the odd ones of a Yoyo tween run backwards. Time is mirrored before
    // easing, so the way back retraces the same curve: at 0.4 of pass 1 the value is that of 0.6
    // on the way out.
    void applyPass(long long pass, float local) {
        const bool forward = loopType == LoopType::Restart || pass % 2 == 0;
        apply(evaluateEase(ease, forward ? local : 1.0f - local));
    }
    // The flag goes up before the callback, so inside onComplete the handle already reports the
    // tween inactive and calls on it have no effect.
    void finish(bool callComplete) {
        dead = true;
        if (callComplete) notify(onComplete);
    }
    // A copy, so a callback may replace itself through the handle while it runs.
    static void notify(const std::function<void()>& fn) {
        if (!fn) return;
        auto call = fn;
        call();
    }
};

}  // namespace detail

using detail::TweenCore;

namespace {

// Left undefined for other types: a new value type needs a specialisation with mix() for the
// interpolation and offset() for a relative end.
template <class V>
struct Blend;
template <>
struct Blend<float> {
    // t is not clamped, so overshoot shows: from 0 to 10 at t = 1.1 gives 11.
    static float mix(float a, float b, float t) { return a + (b - a) * t; }
    static float offset(float a, float by) { return a + by; }
};
template <>
struct Blend<Vector3> {
    static Vector3 mix(const Vector3& a, const Vector3& b, float t) {
        return Vector3::lerpUnclamped(a, b, t);
    }
    static Vector3 offset(const Vector3& a, const Vector3& by) { return a + by; }
};
template <>
struct Blend<Color> {
    static Color mix(const Color& a, const Color& b, float t) { return Color::lerpUnclamped(a, b, t); }
    // Alpha is added like the other channels and no sum is clamped: 0.8 + 0.5 stays 1.3.
    static Color offset(const Color& a, const Color& by) {
        return {a.r + by.r, a.g + by.g, a.b + by.b, a.a + by.a};
    }
};
template <>
struct Blend<Quaternion> {
    static Quaternion mix(const Quaternion& a, const Quaternion& b, float t) {
        return Quaternion::slerpUnclamped(a, b, t);
    }
    // Normalised so that rounding in the product does not leave a quaternion off unit length.
    static Quaternion offset(const Quaternion& a, const Quaternion& by) { return (a * by).normalized(); }
};

// Interpolates between two values fixed in begin(). Each update computes from from_, not from the
// current value, so anything else written to the property meanwhile is overwritten.
template <class V>
class ValueTween final : public TweenCore {
public:
    ValueTween(std::function<V()> get, std::function<void(const V&)> set, const V& end)
        : get_(std::move(get)), set_(std::move(set)), end_(end) {}

    void begin() override {
        from_ = get_();
        to_ = relative ? Blend<V>::offset(from_, end_) : end_;
    }
    void apply(float t) override { set_(Blend<V>::mix(from_, to_, t)); }

private:
    std::function<V()> get_;
    std::function<void(const V&)> set_;
    // Kept apart from to_ because setRelative() may still change its meaning after construction.
    V end_;
    V from_{};
    V to_{};
};

// Offsets from the start value through waypoints evenly spaced in time; the last one is zero, so
// the value ends where it began.
template <class V>
class PathTween final : public TweenCore {
public:
    using Combine = V (*)(const V& base, const Vector3& offset);
    PathTween(std::function<V()> get, std::function<void(const V&)> set, std::vector<Vector3> waypoints,
              Combine combine)
        : get_(std::move(get)), set_(std::move(set)), points_(std::move(waypoints)), combine_(combine) {}

    void begin() override { base_ = get_(); }
    // The clamp flattens overshooting eases: a negative t cannot be turned into an index, and
    // beyond 1 the path would run past its end. The relative flag has no effect here.
    void apply(float t) override { set_(combine_(base_, offsetAt(Mathf::clamp01(t)))); }

private:
    // Needs at least one waypoint. With four, t = 0.6 gives s = 2.4, which is 0.4 of the way from
    // points_[1] to points_[2]; the first leg starts from zero.
    Vector3 offsetAt(float t) const {
        const float s = t * static_cast<float>(points_.size());
        // At t = 1 s equals the number of points, so the index is held at the last one and the leg
        // is finished at 1.
        const size_t k = std::min(static_cast<size_t>(s), points_.size() - 1);
        const Vector3 from = k == 0 ? Vector3::zero() : points_[k - 1];
        return Vector3::lerpUnclamped(from, points_[k], s - static_cast<float>(k));
    }

    std::function<V()> get_;
    std::function<void(const V&)> set_;
    std::vector<Vector3> points_;
    Combine combine_;
    V base_{};
};

// The number of waypoints, the closing zero included: 0.4 seconds at 25 a second make 10. The
// minimum of 2 leaves one real swing and keeps the n - 1 in the fades from being zero.
int swingCount(float duration, int vibrato) {
    return std::max(2, static_cast<int>(std::lround(std::max(0.0f, duration) * static_cast<float>(vibrato))));
}

// Draws points in a cube and keeps those inside the unit ball, since the corners would otherwise
// favour diagonal directions. The number of draws taken from Random therefore varies from call to
// call.
Vector3 randomUnit() {
    for (;;) {
        const Vector3 v(Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f), Random::range(-1.0f, 1.0f));
        const float m = v.sqrMagnitude();
        // Points very near the centre are dropped too, so the division is never by almost nothing.
        if (m > 1e-4f && m <= 1.0f) return v / std::sqrt(m);
    }
}

// Builds the swings of a shake, each roughly the reverse of the one before. The directions are
// unit vectors, scaled per axis by strength only when stored.
std::vector<Vector3> shakeWaypoints(float duration, const Vector3& strength, int vibrato, float randomness,
                                    bool fadeOut) {
    const int n = swingCount(duration, vibrato);
    std::vector<Vector3> points(static_cast<size_t>(n));
    // Directions stay on the axes that shake at all, so a one-axis shake swings at full strength.
    const Vector3 mask(strength.x != 0 ? 1.0f : 0.0f, strength.y != 0 ? 1.0f : 0.0f,
                       strength.z != 0 ? 1.0f : 0.0f);
    // With no axis to shake the search for a direction below would never end; the untouched points
    // make the tween hold its start value.
    if (mask.sqrMagnitude() == 0) return points;
    Vector3 dir;
    while (dir.sqrMagnitude() == 0) dir = Vector3::scale(randomUnit(), mask).normalized();
    // Stops one short: the last waypoint is left at its initial zero, which brings the value home.
    for (int k = 0; k + 1 < n; ++k) {
        if (k > 0) {
            Vector3 next = -dir;
            // The cross product is perpendicular to next, so turning about it tilts next by the
            // full angle drawn. If the random vector is nearly parallel the axis is too short to
            // use and the swing is a plain reversal.
            const Vector3 axis = Vector3::cross(next, randomUnit());
            if (randomness > 0 && axis.sqrMagnitude() > 1e-6f)
                next = Quaternion::angleAxis(Random::range(-randomness, randomness), axis) * next;
            // The tilt may have led off the shaking axes. Projecting back and normalising restores
            // full strength: in a shake on z alone, tilts under 90 degrees still end as the exact
            // opposite direction.
            next = Vector3::scale(next, mask).normalized();
            // If nothing is left after the projection, the plain reversal is used, so dir never
            // becomes zero.
            dir = next.sqrMagnitude() > 0 ? next : -dir;
        }
        // With n = 5 the four swings get 1, 0.75, 0.5 and 0.25, and the closing zero continues the
        // line.
        const float fade = fadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(n - 1) : 1.0f;
        points[static_cast<size_t>(k)] = Vector3::scale(dir, strength) * fade;
    }
    return points;
}

// Builds swings along one line, alternately out and back, shrinking evenly. With n = 5 and
// elasticity 0.5 the factors are 1, -0.375, 0.5, -0.125 and 0.
std::vector<Vector3> punchWaypoints(const Vector3& punch, float duration, int vibrato, float elasticity) {
    const int n = swingCount(duration, vibrato);
    std::vector<Vector3> points(static_cast<size_t>(n));
    for (int k = 0; k + 1 < n; ++k) {
        const float fade = 1.0f - static_cast<float>(k) / static_cast<float>(n - 1);
        // Elasticity scales only the odd swings; at 0 they stop at the start value instead of
        // passing it.
        const float side = k % 2 == 0 ? 1.0f : -Mathf::clamp01(elasticity);
        points[static_cast<size_t>(k)] = punch * (side * fade);
    }
    return points;
}

Vector3 addOffset(const Vector3& base, const Vector3& offset) { return base + offset; }
// The offset is multiplied on the right, the same order as a relative quaternion end.
Quaternion turnBy(const Quaternion& base, const Vector3& offset) { return base * Quaternion::euler(offset); }

// Callers name V explicitly, because it cannot be deduced from a lambda passed as a std::function.
template <class V>
std::shared_ptr<TweenCore> valueTween(std::function<V()> get, std::function<void(const V&)> set,
                                      const V& end) {
    return std::make_shared<ValueTween<V>>(std::move(get), std::move(set), end);
}

enum class Channel { Position, Rotation, Scale };

// The accessors capture a bare pointer to the transform, so the result must be started with that
// same transform as its target. A new Channel needs a case here, as core is dereferenced after the
// switch.
std::shared_ptr<TweenCore> pathTween(Transform& t, Channel channel, std::vector<Vector3> points) {
    Transform* p = &t;
    std::shared_ptr<TweenCore> core;
    switch (channel) {
        case Channel::Position:
            core = std::make_shared<PathTween<Vector3>>([p] { return p->localPosition(); },
                                                        [p](const Vector3& v) { p->setLocalPosition(v); },
                                                        std::move(points), &addOffset);
            break;
        case Channel::Rotation:
            core = std::make_shared<PathTween<Quaternion>>(
                [p] { return p->localRotation(); }, [p](const Quaternion& q) { p->setLocalRotation(q); },
                std::move(points), &turnBy);
            break;
        case Channel::Scale:
            core = std::make_shared<PathTween<Vector3>>([p] { return p->localScale(); },
                                                        [p](const Vector3& v) { p->setLocalScale(v); },
                                                        std::move(points), &addOffset);
            break;
    }
    // Legs are evenly spaced in time, and the default InOutQuad would crowd the swings into the
    // middle. A later setEase() still replaces this.
    core->ease = Ease::Linear;
    return core;
}

const std::pair<LoopType, const char*> kLoopTypeNames[] = {{LoopType::Restart, "restart"},
                                                           {LoopType::Yoyo, "yoyo"}};

}  // namespace

std::span<const std::pair<LoopType, const char*>> enumNames(LoopType) { return kLoopTypeNames; }

// ---------------------------------------------------------------------------------------------
// TweenHandle

namespace {
// Runs f only on a tween that still exists and is live. The locked pointer keeps the tween in
// existence while f runs, and the handle comes back unchanged for chaining.
template <class F>
TweenHandle withLive(const TweenHandle& h, const std::weak_ptr<TweenCore>& w, F&& f) {
    if (auto c = w.lock(); c && c->live()) f(*c);
    return h;
}
}  // namespace

// Works at any time; changed in mid-pass, the value jumps to the new curve at the next update.
TweenHandle TweenHandle::setEase(Ease ease) const {
    return withLive(*this, core_, [&](TweenCore& c) { c.ease = ease; });
}
TweenHandle TweenHandle::setLoops(int count, LoopType type) const {
    return withLive(*this, core_, [&](TweenCore& c) {
        if (c.started) return;
        // Any negative count becomes endless and 0 becomes a single pass. After rewind() the tween
        // counts as not started, so loops can be set again.
        c.loops = count < 0 ? -1 : std::max(1, count);
        c.loopType = type;
    });
}
TweenHandle TweenHandle::setDelay(float seconds) const {
    return withLive(*this, core_, [&](TweenCore& c) {
        // A negative delay counts as none.
        if (!c.started) c.delay = std::max(0.0f, seconds);
    });
}
TweenHandle TweenHandle::setRelative(bool relative) const {
    return withLive(*this, core_, [&](TweenCore& c) {
        // Tests begun rather than started: the end is resolved once, in begin(), and a rewind does
        // not resolve it again.
        if (!c.begun) c.relative = relative;
    });
}
TweenHandle TweenHandle::setUnscaledTime(bool unscaled) const {
    return withLive(*this, core_, [&](TweenCore& c) { c.unscaled = unscaled; });
}
// Replaces the whole tie, so the new target must not outlive anything the getter and setter reach
// into. killTweensOf() finds the tween by the new target from here on.
TweenHandle TweenHandle::bindTo(const Lifetime& target) const {
    return withLive(*this, core_, [&](TweenCore& c) {
        c.target = &target;
        c.targetLife = target.lifetime();
    });
}
TweenHandle TweenHandle::onComplete(std::function<void()> fn) const {
    return withLive(*this, core_, [&](TweenCore& c) { c.onComplete = std::move(fn); });
}
TweenHandle TweenHandle::onUpdate(std::function<void()> fn) const {
    return withLive(*this, core_, [&](TweenCore& c) { c.onUpdate = std::move(fn); });
}

// Goes around withLive() because the core makes its own checks for dead tweens and lost targets.
void TweenHandle::kill(bool complete) const {
    if (auto c = core_.lock()) c->kill(complete);
}
void TweenHandle::rewind() const {
    withLive(*this, core_, [](TweenCore& c) { c.rewind(); });
}
// Waits the delay again and replays from the start value read the first time. A tween that has
// completed is dead and cannot be restarted.
void TweenHandle::restart() const {
    withLive(*this, core_, [](TweenCore& c) {
        c.rewind();
        c.paused = false;
    });
}
// The clock stops altogether, so a delay still running is held as well.
void TweenHandle::pause() const {
    withLive(*this, core_, [](TweenCore& c) { c.paused = true; });
}
void TweenHandle::play() const {
    withLive(*this, core_, [](TweenCore& c) { c.paused = false; });
}

bool TweenHandle::isActive() const {
    auto c = core_.lock();
    // A finished tween can stay in the system's list until the next sweep, so a successful lock
    // alone does not mean it is active.
    return c && c->live();
}
bool TweenHandle::isPlaying() const {
    auto c = core_.lock();
    return c && c->live() && !c->paused;
}

// ---------------------------------------------------------------------------------------------
// TweenSystem

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

TweenSystem* TweenSystem::current() {
    Engine* e = Engine::currentOrNull();
    return e ? e->system<TweenSystem>() : nullptr;
}

void TweenSystem::afterRoutines(float deltaTime) {
    const float unscaledDeltaTime = Time::unscaledDeltaTime();
    // Tweens made by callbacks below join at the end and wait for the next frame.
    const size_t count = tweens_.size();
    // Goes by index up to the old size, because callbacks may append to tweens_ and so invalidate
    // iterators. Nothing is erased until the loop is over, which keeps the indices right.
    for (size_t i = 0; i < count; ++i) {
        // A copy, since a reference into the vector would dangle if a callback made it grow.
        const std::shared_ptr<TweenCore> t = tweens_[i];
        if (t->dead) continue;
        // Tested before paused, so a paused tween is also dropped once its target is destroyed.
        if (t->targetGone()) {
            t->dead = true;
            continue;
        }
        if (t->paused) continue;
        // A getter, setter or callback that throws ends only its own tween; the others still
        // advance this frame. An empty getter or setter ends up here too, as
        // std::bad_function_call.
        try {
            t->advance(t->unscaled ? unscaledDeltaTime : deltaTime);
        } catch (const std::exception& e) {
            Log::error(std::string("tween killed: its update threw: ") + e.what());
            t->dead = true;
        } catch (...) {
            Log::error("tween killed: its update threw");
            t->dead = true;
        }
    }
    std::erase_if(tweens_, [](const std::shared_ptr<TweenCore>& t) { return t->dead; });
}

// The handle is made before the move, which would leave it an empty pointer to refer to.
TweenHandle TweenSystem::add(std::shared_ptr<TweenCore> tween) {
    TweenHandle h(tween);
    tweens_.push_back(std::move(tween));
    return h;
}

template <class Match>
int TweenSystem::killMatching(const Match& match, bool complete) {
    // Collected first: completing runs callbacks, which may make or kill tweens.
    std::vector<std::shared_ptr<TweenCore>> hit;
    // live() comes first, so a tween whose target is gone cannot match a new object that happens
    // to have the same address.
    for (const auto& t : tweens_)
        if (t->live() && match(*t)) hit.push_back(t);
    // The killed tweens stay in tweens_ until the next sweep. One already killed by an earlier
    // callback is passed over by kill() but still counted in the result.
    for (const auto& t : hit) t->kill(complete);
    return static_cast<int>(hit.size());
}

int TweenSystem::killTweensOf(const Lifetime& target, bool complete) {
    return killMatching([&](const TweenCore& t) { return t.target == &target; }, complete);
}

// Compares addresses as const Lifetime pointers, the type in which targets are stored. Tweens
// bound to anything else, such as another object through bindTo(), are left alone.
int TweenSystem::killTweensOf(const SceneObject& object, bool complete) {
    std::vector<const Lifetime*> targets{&object, &object.transform()};
    for (const auto& c : object.components()) targets.push_back(c.get());
    return killMatching(
        [&](const TweenCore& t) {
            return std::find(targets.begin(), targets.end(), t.target) != targets.end();
        },
        complete);
}

int TweenSystem::killAll(bool complete) {
    return killMatching([](const TweenCore&) { return true; }, complete);
}

int TweenSystem::activeCount() const {
    // Counts paused and delayed tweens too, but not dead ones still waiting for the sweep.
    return static_cast<int>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->live(); }));
}

// ---------------------------------------------------------------------------------------------
// Tween

TweenHandle Tween::start(std::shared_ptr<TweenCore> core, const Lifetime* target, float duration) {
    TweenSystem* sys = TweenSystem::current();
    if (!sys) {
        Log::error("tween not made: the engine has no TweenSystem (engine.addSystem<TweenSystem>())");
        return {};
    }
    // A negative duration becomes 0. Such a tween still waits for the system's update, so the
    // value does not change inside this call.
    core->duration = std::max(0.0f, duration);
    // Without a target nothing watches over what the accessors refer to; the caller has to bind
    // the tween or keep those objects alive.
    if (target) {
        core->target = target;
        core->targetLife = target->lifetime();
    }
    return sys->add(std::move(core));
}

// The lambdas hold a bare pointer, and passing &t as the target is what stops them from being
// called after the transform is destroyed. The other transform tweens rely on the same pairing.
TweenHandle Tween::move(Transform& t, const Vector3& end, float duration) {
    Transform* p = &t;
    return start(
        valueTween<Vector3>([p] { return p->position(); }, [p](const Vector3& v) { p->setPosition(v); }, end),
        &t, duration);
}
TweenHandle Tween::moveLocal(Transform& t, const Vector3& end, float duration) {
    Transform* p = &t;
    return start(valueTween<Vector3>([p] { return p->localPosition(); },
                                     [p](const Vector3& v) { p->setLocalPosition(v); }, end),
                 &t, duration);
}
TweenHandle Tween::scale(Transform& t, const Vector3& end, float duration) {
    Transform* p = &t;
    return start(valueTween<Vector3>([p] { return p->localScale(); },
                                     [p](const Vector3& v) { p->setLocalScale(v); }, end),
                 &t, duration);
}
TweenHandle Tween::scale(Transform& t, float end, float duration) {
    return scale(t, Vector3(end, end, end), duration);
}
// Each angle is interpolated separately, without wrapping: from 350 to 10 it passes through 180,
// not across 360.
TweenHandle Tween::rotate(Transform& t, const Vector3& eulerEnd, float duration) {
    Transform* p = &t;
    return start(valueTween<Vector3>([p] { return p->eulerAngles(); },
                                     [p](const Vector3& e) { p->setEulerAngles(e); }, eulerEnd),
                 &t, duration);
}
TweenHandle Tween::rotateLocal(Transform& t, const Vector3& eulerEnd, float duration) {
    Transform* p = &t;
    return start(valueTween<Vector3>([p] { return p->localEulerAngles(); },
                                     [p](const Vector3& e) { p->setLocalEulerAngles(e); }, eulerEnd),
                 &t, duration);
}
// Blends quaternions, so unlike the Euler form it cannot make whole extra turns.
TweenHandle Tween::rotate(Transform& t, const Quaternion& end, float duration) {
    Transform* p = &t;
    return start(valueTween<Quaternion>([p] { return p->rotation(); },
                                        [p](const Quaternion& q) { p->setRotation(q); }, end),
                 &t, duration);
}
TweenHandle Tween::rotateLocal(Transform& t, const Quaternion& end, float duration) {
    Transform* p = &t;
    return start(valueTween<Quaternion>([p] { return p->localRotation(); },
                                        [p](const Quaternion& q) { p->setLocalRotation(q); }, end),
                 &t, duration);
}

// The overloads without a target pass null, which leaves the tween unbound until bindTo().
TweenHandle Tween::to(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    return start(valueTween<float>(std::move(get), std::move(set), end), nullptr, duration);
}
TweenHandle Tween::to(std::function<Vector3()> get, std::function<void(const Vector3&)> set,
                      const Vector3& end, float duration) {
    return start(valueTween<Vector3>(std::move(get), std::move(set), end), nullptr, duration);
}
TweenHandle Tween::to(std::function<Color()> get, std::function<void(const Color&)> set, const Color& end,
                      float duration) {
    return start(valueTween<Color>(std::move(get), std::move(set), end), nullptr, duration);
}
TweenHandle Tween::to(std::function<Quaternion()> get, std::function<void(const Quaternion&)> set,
                      const Quaternion& end, float duration) {
    return start(valueTween<Quaternion>(std::move(get), std::move(set), end), nullptr, duration);
}
TweenHandle Tween::to(const Lifetime& target, std::function<float()> get, std::function<void(float)> set,
                      float end, float duration) {
    return start(valueTween<float>(std::move(get), std::move(set), end), &target, duration);
}
TweenHandle Tween::to(const Lifetime& target, std::function<Vector3()> get,
                      std::function<void(const Vector3&)> set, const Vector3& end, float duration) {
    return start(valueTween<Vector3>(std::move(get), std::move(set), end), &target, duration);
}
TweenHandle Tween::to(const Lifetime& target, std::function<Color()> get,
                      std::function<void(const Color&)> set, const Color& end, float duration) {
    return start(valueTween<Color>(std::move(get), std::move(set), end), &target, duration);
}
TweenHandle Tween::to(const Lifetime& target, std::function<Quaternion()> get,
                      std::function<void(const Quaternion&)> set, const Quaternion& end, float duration) {
    return start(valueTween<Quaternion>(std::move(get), std::move(set), end), &target, duration);
}

// The swings are drawn here, once: loops and restarts replay the same path without new random
// draws.
TweenHandle Tween::shakePosition(Transform& t, float duration, const Vector3& strength, int vibrato,
                                 float randomness, bool fadeOut) {
    return start(
        pathTween(t, Channel::Position, shakeWaypoints(duration, strength, vibrato, randomness, fadeOut)), &t,
        duration);
}
// Interpolates the offset angles between swings and only then turns the base rotation by them.
TweenHandle Tween::shakeRotation(Transform& t, float duration, const Vector3& strength, int vibrato,
                                 float randomness, bool fadeOut) {
    return start(
        pathTween(t, Channel::Rotation, shakeWaypoints(duration, strength, vibrato, randomness, fadeOut)), &t,
        duration);
}
// The offset is added, not multiplied: a strength of 0.2 on a scale of 1 stays between 0.8 and
// 1.2.
TweenHandle Tween::shakeScale(Transform& t, float duration, const Vector3& strength, int vibrato,
                              float randomness, bool fadeOut) {
    return start(
        pathTween(t, Channel::Scale, shakeWaypoints(duration, strength, vibrato, randomness, fadeOut)), &t,
        duration);
}
// A punch of 0.2 on a scale of 1, over 0.5 seconds with vibrato 10 and elasticity 1, gives five
// legs of 0.1 seconds that reach 1.2, 0.85, 1.1, 0.95 and 1.
TweenHandle Tween::punchScale(Transform& t, const Vector3& punch, float duration, int vibrato,
                              float elasticity) {
    return start(pathTween(t, Channel::Scale, punchWaypoints(punch, duration, vibrato, elasticity)), &t,
                 duration);
}

// Returns 0 when there is no current system, without the error that start() logs.
int Tween::killTweensOf(const Lifetime& target, bool complete) {
    TweenSystem* sys = TweenSystem::current();
    return sys ? sys->killTweensOf(target, complete) : 0;
}
int Tween::killTweensOf(const SceneObject& object, bool complete) {
    TweenSystem* sys = TweenSystem::current();
    return sys ? sys->killTweensOf(object, complete) : 0;
}

}  // namespace rut
