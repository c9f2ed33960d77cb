/*
 * Finds clips by slot name with a linear search; the first matching entry wins, even if its clip
 * is null.
 */
#include "platform/anim/AnimatorOverrideController.h"

namespace rut {

void ClipSlot::reflect(TypeBuilder<ClipSlot>& t) {
    t.field("slot", &ClipSlot::slot).field("clip", &ClipSlot::clip);
}

void AnimatorOverrideController::reflect(TypeBuilder<AnimatorOverrideController>& t) {
    t.field("clips", &AnimatorOverrideController::clips);
}

std::shared_ptr<AnimationClip> AnimatorOverrideController::clipFor(const std::string& slot) const {
    for (auto& c : clips)
        if (c.slot == slot) return c.clip;
    return nullptr;
}

const AnimationClip* AnimatorOverrideController::clip(const std::string& slot) const {
    static const AnimationClip kNone{0, 0, {}};
    auto c = clipFor(slot);
    // The raw pointer does not keep the clip alive: it is good while the slot or another owner
    // holds it.
    return c ? c.get() : &kNone;
}

}  // namespace rut
