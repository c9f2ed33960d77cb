/*
 * Runs the level's call list and a camera shake once. The flag is set before the list is invoked,
 * so a contact raised by those calls cannot fire it again.
 */
#include "course/DepremTrigger.h"

#include "course/CourseCar.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"

void DepremTrigger::reflect(rut::TypeBuilder<DepremTrigger>& t) {
    t.field("OnTrigger", &DepremTrigger::OnTrigger);
}

void DepremTrigger::onTriggerEnter(rut::Collider& other) {
    if (!course::isPlayerCarPart(other) || once) return;
    once = true;
    OnTrigger.invoke();
    course::shakeMainCamera(0.25f, {0, 0.58f, 0}, 19, 12.8f);
}
