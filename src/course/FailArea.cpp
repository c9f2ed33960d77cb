/*
 * Passes the car's first arrival to MainManager as a failure; the car's many colliders still make
 * one report.
 */
#include "course/FailArea.h"

#include "course/CourseCar.h"
#include "game/MainManager.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"

void FailArea::reflect(rut::TypeBuilder<FailArea>&) {}

void FailArea::onTriggerEnter(rut::Collider& other) {
    if (once1 || !course::isPlayerCarPart(other)) return;
    once1 = true;
    if (MainManager* mm = MainManager::instance.get()) mm->GameFail(false);
}
