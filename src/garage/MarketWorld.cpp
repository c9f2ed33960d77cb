#include "garage/MarketWorld.h"

#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "garage/CarContainer.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"

void MarketWorld::reflect(rut::TypeBuilder<MarketWorld>& t) {
    t.field("isForMenu", &MarketWorld::isForMenu)
        .field("ALLCARS", &MarketWorld::ALLCARS)
        .method("OpenReleatedCar", &MarketWorld::OpenReleatedCar);
}

void MarketWorld::onEnable() {
    if (isForMenu) startRoutine(showCarInUseSoon());
}

rut::Routine MarketWorld::showCarInUseSoon() {
    co_await rut::seconds(0.1);
    OpenReleatedCar();
}

void MarketWorld::OpenReleatedCar() {
    if (!isForMenu) return;
    OpenReleatedCarForMenu(Gprefs::UsingCarIndex(), Gprefs::UsingCarType());
}

void MarketWorld::OpenReleatedCarForMenu(int32_t carindex, int32_t typeindex) {
    if (lastInstantiatedCAR) {
        // Hidden at once: destruction waits for the frame's end, and two cars must never stand
        // in one showroom.
        lastInstantiatedCAR->setActive(false);
        rut::destroy(*lastInstantiatedCAR);
        lastInstantiatedCAR = {};
    }
    MainManager* mm = MainManager::instance.get();
    const CarContainer* cars = mm ? mm->carManager()->container.get() : nullptr;
    const Car* car = cars ? cars->GetCar(carindex, typeindex) : nullptr;
    // A variant whose template does not load shows an empty showroom; the market names it.
    if (!car || !car->templateObj || !ALLCARS || ALLCARS->childCount() == 0) return;
    rut::SceneObject* o = rut::instantiate(car->templateObj, ALLCARS->getChild(0));
    if (!o) return;
    lastInstantiatedCAR = rut::Ref<rut::SceneObject>(o);
    if (auto* cc = o->getComponent<Carcontroller>()) cc->StopCar();
}
