/*
 * Adds the rival's component types to the type registry, as one of the groups that
 * registerGameTypes calls.
 */
#include "course/RivalTypes.h"

#include "course/AINameTracker.h"
#include "course/AIRecorder.h"
#include "course/AiController.h"
#include "platform/data/Reflect.h"

void registerRivalTypes() {
    auto& r = rut::TypeRegistry::instance();
    r.add<AiController>();
    r.add<AIRecorder>();
    r.add<AINameTracker>();
}
