/*
 * Moves a playback time along the current clip and writes the sampled pose to the object tree.
 * Playing, jumping and the frame step all change the time first and then pose the tree from it.
 * Track paths are resolved to transforms once and kept, and the bindings are rebuilt when the clip
 * in use changes.
 */
#include "platform/anim/Animator.h"

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace rut {

void Animator::reflect(TypeBuilder<Animator>& t) {
    t.field("speed", &Animator::speed)
        .field("controller", &Animator::controller)
        .field("slot", &Animator::slot)
        .field("clip", &Animator::clip)
        .field("loop", &Animator::loop)
        .field("playOnStart", &Animator::playOnStart)
        .method("play", &Animator::play)
        .method("stop", &Animator::stop);
}

std::shared_ptr<AnimationClip> Animator::currentClip() const {
    // A controller takes over completely: if its slot has no clip the result is null, and the
    // animator's own clip is not used instead.
    if (controller) return controller->clipFor(slot);
    return clip;
}

float Animator::normalizedTime() const {
    auto c = currentClip();
    const float d = c ? c->duration() : 0.0f;
    return d > 0 ? time_ / d : 0.0f;
}

void Animator::play() {
    time_ = 0;
    // Without a clip the animator does not count as playing, yet the pose step still runs so that
    // bindings to a former clip are dropped.
    playing_ = currentClip() != nullptr;
    applyPose();
}

void Animator::stop() { playing_ = false; }

void Animator::setTime(float seconds) {
    auto c = currentClip();
    const float d = c ? c->duration() : 0.0f;
    // In a 2 second clip, a jump to 5 lands on 1 when looping and on 2 otherwise. With no clip the
    // duration is 0, so the time becomes 0.
    time_ = loop && d > 0 ? Mathf::repeat(seconds, d) : Mathf::clamp(seconds, 0.0f, d);
    applyPose();
}

void Animator::setNormalizedTime(float t) {
    auto c = currentClip();
    setTime(t * (c ? c->duration() : 0.0f));
}

void Animator::onStart() {
    if (playOnStart)
        play();
    else
        applyPose();
}

void Animator::onFrame() {
    if (!playing_) return;
    auto c = currentClip();
    if (!c) {
        playing_ = false;
        return;
    }
    const float d = c->duration();
    const float t = time_ + Time::deltaTime() * speed;
    if (loop && d > 0) {
        time_ = Mathf::repeat(t, d);
    } else if (t >= d || t <= 0) {
        // A clip played backwards stops at its start the way a forward one stops at its end.
        time_ = Mathf::clamp(t, 0.0f, d);
        // Reaching an end stops playback only when the speed points past that end. At time 0 with
        // speed 0 the animator goes on playing, so raising the speed later sets it moving.
        playing_ = !(t >= d && speed > 0) && !(t <= 0 && speed < 0);
    } else {
        time_ = t;
    }
    applyPose();
}

void Animator::bind() {
    bound_ = currentClip();
    bindings_.clear();
    if (!bound_) return;
    std::string missing;
    for (auto& tr : bound_->tracks) {
        Transform* t = tr.path.empty() ? &transform() : transform().find(tr.path);
        if (!t) missing += (missing.empty() ? "'" : ", '") + tr.path + "'";
        // Missing objects are stored as null entries, because applyPose pairs bindings and tracks
        // by index; leaving one out would shift every later track onto the wrong object.
        bindings_.emplace_back(t);
    }
    if (!missing.empty()) {
        // Once per clip: every frame would bury the log and the cause is the same.
        const std::string source = controller ? "slot '" + slot + "'" : std::string("its clip");
        Log::error("Animator on '" + object().name + "': " + source + " animates " + missing +
                   ", which is not below '" + object().name + "'; those tracks are skipped");
    }
}

void Animator::applyPose() {
    // The clip is looked up anew for each pose, so swapping the controller, slot or clip takes
    // effect without a separate call. The size test catches a clip whose track list grew or shrank
    // in place, which would otherwise break the index pairing.
    if (currentClip() != bound_ || (bound_ && bound_->tracks.size() != bindings_.size())) bind();
    for (size_t i = 0; i < bindings_.size(); ++i) {
        Transform* t = bindings_[i].get();
        if (!t) continue;
        const TransformTrack& tr = bound_->tracks[i];
        // Each channel is tested by itself, so a track with only rotation keys leaves position and
        // scale alone.
        if (!tr.position.empty()) t->setLocalPosition(AnimationClip::sample(tr.position, time_));
        if (!tr.rotation.empty()) t->setLocalRotation(AnimationClip::sample(tr.rotation, time_));
        if (!tr.scale.empty()) t->setLocalScale(AnimationClip::sample(tr.scale, time_));
    }
}

void registerAnimTypes() { TypeRegistry::instance().add<Animator>(); }

}  // namespace rut
