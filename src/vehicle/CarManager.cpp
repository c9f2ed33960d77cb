/*
 * Creates the catalogue's current car at a given place and publishes it through Instance as myCar
 * and carPosition. A missing catalogue entry or controller is logged and ends the call early, so
 * users must check myCar for null.
 */
#include "vehicle/CarManager.h"

#include "garage/CarContainer.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "vehicle/Carcontroller.h"

void CarManager::reflect(rut::TypeBuilder<CarManager>& t) {
    t.field("container", &CarManager::container).field("carIndex", &CarManager::carIndex);
}

void CarManager::onCreate() { Instance = rut::Ref<CarManager>(this); }

void CarManager::CreateCar(rut::Transform* pos, bool main) {
    if (!pos) return;
    const Car* car = container ? container->getCurrentCar() : nullptr;
    if (!car) {
        rut::Log::error("CarManager: the car in use is not in the car catalogue; no car is created");
        return;
    }
    rut::SceneObject* obj = rut::instantiate(car->templateObj, pos);
    if (!obj) return;
    myCar = rut::Ref<Carcontroller>(obj->getComponent<Carcontroller>());
    if (!myCar) {
        rut::Log::error("CarManager: car template '" + car->templateObj.path +
                        "' has no Carcontroller at its root");
        return;
    }
    // The body's transform is preferred; a car without a body object is tracked by its root.
    carPosition = myCar->bodyObj ? rut::Ref<rut::Transform>(&myCar->bodyObj->transform())
                                 : rut::Ref<rut::Transform>(&myCar->transform());
    myCar->transform().setPositionAndRotation(pos->position(), pos->rotation());
    // StopCar() locks the wheels and marks the run completed, so the car ignores the gas until
    // OnGameStarted() clears that mark.
    if (main) myCar->StopCar();
}
