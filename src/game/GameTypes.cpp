#include "game/GameTypes.h"

#include "course/AINameAndCountry.h"
#include "game/Level.h"
#include "game/MainManager.h"
#include "platform/anim/Animator.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/spline/SplineComputer.h"
#include "platform/tween/TweenPlayer.h"
#include "platform/ui/UISystem.h"
#include "services/Analytics.h"
#include "ui/UIManager.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"

void registerGameTypes() {
    rut::registerUITypes();
    rut::registerFxTypes();
    rut::registerAnimTypes();
    rut::registerTweenTypes();
    rut::registerSplineTypes();
    auto& r = rut::TypeRegistry::instance();
    r.add<MainManager>();
    r.add<Level>();
    r.add<UIManager>();
    r.add<CarManager>();
    r.add<Carcontroller>();
    r.add<AINameAndCountry>();
    r.add<Analytics>();
    r.add<EInitialize>();
}
