/*
 * Fires its event when a collider on the car layer enters, once only; a scene that presets once1
 * keeps it silent.
 */
#include "vehicle/CarTriggerEvent.h"

#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"

void CarTriggerEvent::reflect(rut::TypeBuilder<CarTriggerEvent>& t) {
    t.field("ontrigger", &CarTriggerEvent::ontrigger).field("once1", &CarTriggerEvent::once1);
}

void CarTriggerEvent::onTriggerEnter(rut::Collider& other) {
    if (other.object().layer() != kCarLayer || once1) return;
    // Set before the event, so a listener that causes another entry cannot fire it twice.
    once1 = true;
    ontrigger.invoke();
}
