/*
 * Adds the course components to the shared type registry, one call per type. The rival's
 * components, such as AIRecorder and AiController, are not among them. A new course component
 * needs its own include and add line here to be registered by this call.
 */
#include "course/CourseTypes.h"

#include "course/Agac.h"
#include "course/Canta.h"
#include "course/Coin.h"
#include "course/CoinUpdater.h"
#include "course/Deprem.h"
#include "course/DepremTrigger.h"
#include "course/FailArea.h"
#include "course/Fracture.h"
#include "course/KayganArea.h"
#include "course/MudJoint.h"
#include "course/MudPieces.h"
#include "course/WaterObj.h"
#include "course/linee.h"
#include "platform/data/Reflect.h"

void registerCourseTypes() {
    auto& r = rut::TypeRegistry::instance();
    r.add<Deprem>();
    r.add<DepremTrigger>();
    r.add<KayganArea>();
    r.add<MudJoint>();
    r.add<MudPieces>();
    r.add<WaterObj>();
    r.add<FailArea>();
    r.add<Agac>();
    r.add<Fracture>();
    r.add<Canta>();
    r.add<Coin>();
    r.add<CoinUpdater>();
    r.add<linee>();
}
