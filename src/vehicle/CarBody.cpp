/*
 * Passes a new contact on the obstacle layer to the Carcontroller found at or above this object,
 * but only once the game has started.
 */
#include "vehicle/CarBody.h"

#include "game/MainManager.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "vehicle/Carcontroller.h"

void CarBody::reflect(rut::TypeBuilder<CarBody>&) {}

void CarBody::onStart() { car = getComponentInParent<Carcontroller>(); }

void CarBody::onContactBegin(const rut::Contact& c) {
    if (!c.collider || c.collider->object().layer() != kObstacleLayer) return;
    MainManager* mm = MainManager::instance.get();
    if (!mm || !mm->gameStarted) return;
    if (Carcontroller* cc = car.get()) cc->OnTrigger();
}
