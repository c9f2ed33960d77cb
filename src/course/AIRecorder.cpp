/*
 * Copies position and rotation from each source transform to the rival transform at the same
 * index, once per physics step while recorder is set.
 */
#include "course/AIRecorder.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/data/Reflect.h"

void AIRecorder::reflect(rut::TypeBuilder<AIRecorder>& t) {
    t.field("meObjs", &AIRecorder::meObjs)
        .field("AiObjs", &AIRecorder::AiObjs)
        .field("recorder", &AIRecorder::recorder);
}

void AIRecorder::onPhysicsStep() {
    if (!recorder) return;
    if (AiObjs.size() > meObjs.size() && !shortReported_) {
        // Content error: the parts beyond the source list are left where they are.
        rut::Log::error("AIRecorder on '" + object().name + "': " + std::to_string(AiObjs.size()) +
                        " rival parts but only " + std::to_string(meObjs.size()) + " source parts");
        // Never cleared, so the mismatch is logged once per component rather than at every step.
        shortReported_ = true;
    }
    // The shorter list sets the end: with five rival parts and three sources, parts 0 to 2 move.
    for (size_t i = 0; i < AiObjs.size() && i < meObjs.size(); ++i) {
        rut::Transform* to = AiObjs[i].get();
        const rut::Transform* from = meObjs[i].get();
        // An empty entry skips its own pair only; later indices still match.
        if (!to || !from) continue;
        to->setPosition(from->position());
        to->setRotation(from->rotation());
    }
}
