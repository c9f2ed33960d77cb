#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace rut {

struct ClipSlot {
    RUT_RECORD(ClipSlot)
    std::string slot;
    std::shared_ptr<AnimationClip> clip;
};

// Named clip slots ("ai_1") filled with clips, so one animated object can play whichever drive
// the level hands it.
struct AnimatorOverrideController {
    RUT_RECORD(AnimatorOverrideController)
    std::vector<ClipSlot> clips;

    // Null when the slot is missing or empty.
    std::shared_ptr<AnimationClip> clipFor(const std::string& slot) const;
    // Never null: a missing slot gives an empty clip (frame rate 0), so a diagnostic that prints a
    // slot's frame rate cannot crash on content that lacks the slot.
    const AnimationClip* clip(const std::string& slot) const;
};

template <>
struct FieldTraits<std::shared_ptr<AnimatorOverrideController>> {
    static void read(std::shared_ptr<AnimatorOverrideController>& m, const Json& j, LoadContext& ctx) {
        readInlineOrPath(m, j, ctx);
    }
};

}  // namespace rut
