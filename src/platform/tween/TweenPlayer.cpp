/*
 * Runs one transform tween picked by `kind` and set up through reflected fields. Enabling the
 * object can call play(), which goes through stop() before storing a new tween in tween_, and
 * disabling it calls stop() again. Moves, rotations and plain scales get their options in play()
 * itself, while shakes and punches branch off to playSwings().
 */
#include "platform/tween/TweenPlayer.h"

#include "platform/data/Reflect.h"

namespace rut {

namespace {
const std::pair<TweenKind, const char*> kKindNames[] = {
    {TweenKind::Move, "move"},
    {TweenKind::MoveLocal, "moveLocal"},
    {TweenKind::Rotate, "rotate"},
    {TweenKind::RotateLocal, "rotateLocal"},
    {TweenKind::Scale, "scale"},
    {TweenKind::ShakePosition, "shakePosition"},
    {TweenKind::ShakeRotation, "shakeRotation"},
    {TweenKind::ShakeScale, "shakeScale"},
    {TweenKind::PunchScale, "punchScale"},
};
}  // namespace

std::span<const std::pair<TweenKind, const char*>> enumNames(TweenKind) { return kKindNames; }

void TweenPlayer::reflect(TypeBuilder<TweenPlayer>& t) {
    t.field("kind", &TweenPlayer::kind)
        .field("value", &TweenPlayer::value)
        .field("duration", &TweenPlayer::duration)
        .field("delay", &TweenPlayer::delay)
        .field("ease", &TweenPlayer::ease)
        .field("loops", &TweenPlayer::loops)
        .field("loopType", &TweenPlayer::loopType)
        .field("relative", &TweenPlayer::relative)
        .field("unscaledTime", &TweenPlayer::unscaledTime)
        .field("playOnEnable", &TweenPlayer::playOnEnable)
        .field("vibrato", &TweenPlayer::vibrato)
        .field("randomness", &TweenPlayer::randomness)
        .field("fadeOut", &TweenPlayer::fadeOut)
        .field("elasticity", &TweenPlayer::elasticity)
        .method("play", &TweenPlayer::play)
        .method("stop", &TweenPlayer::stop);
}

void TweenPlayer::play() {
    // Rewinds an earlier play before the new tween is made. Otherwise a replay midway would start
    // from a half-moved transform, and a relative tween would drift further each time.
    stop();
    Transform& t = transform();
    switch (kind) {
        case TweenKind::Move:
            tween_ = Tween::move(t, value, duration);
            break;
        case TweenKind::MoveLocal:
            tween_ = Tween::moveLocal(t, value, duration);
            break;
        case TweenKind::Rotate:
            tween_ = Tween::rotate(t, value, duration);
            break;
        case TweenKind::RotateLocal:
            tween_ = Tween::rotateLocal(t, value, duration);
            break;
        case TweenKind::Scale:
            tween_ = Tween::scale(t, value, duration);
            break;
        case TweenKind::ShakePosition:
        case TweenKind::ShakeRotation:
        case TweenKind::ShakeScale:
        case TweenKind::PunchScale:
            // playSwings sets loops, delay and time scale itself, so returning here skips only
            // setEase and setRelative: `ease` and `relative` have no effect on these kinds.
            playSwings(t);
            return;
    }
    tween_.setEase(ease)
        .setRelative(relative)
        .setLoops(loops, loopType)
        .setDelay(delay)
        .setUnscaledTime(unscaledTime);
}

void TweenPlayer::playSwings(Transform& t) {
    switch (kind) {
        case TweenKind::ShakePosition:
            tween_ = Tween::shakePosition(t, duration, value, vibrato, randomness, fadeOut);
            break;
        case TweenKind::ShakeRotation:
            tween_ = Tween::shakeRotation(t, duration, value, vibrato, randomness, fadeOut);
            break;
        case TweenKind::ShakeScale:
            tween_ = Tween::shakeScale(t, duration, value, vibrato, randomness, fadeOut);
            break;
        // From play() only PunchScale gets here. Its call takes value before duration, the reverse
        // of the shakes.
        default:
            tween_ = Tween::punchScale(t, value, duration, vibrato, elasticity);
            break;
    }
    // Swings keep their linear pace; an ease meant for a move would bunch them up.
    tween_.setLoops(loops, loopType).setDelay(delay).setUnscaledTime(unscaledTime);
}

void TweenPlayer::stop(bool complete) {
    // The rewind comes before the kill, while the tween can still be moved. The first play()
    // arrives here with a default handle, so both calls must accept an empty one.
    if (!complete) tween_.rewind();
    tween_.kill(complete);
    tween_ = {};
}

void TweenPlayer::onEnable() {
    if (playOnEnable) play();
}

void TweenPlayer::onDisable() { stop(); }

void registerTweenTypes() { TypeRegistry::instance().add<TweenPlayer>(); }

}  // namespace rut
