/*
 * Switches the particle system on its own object, silent from creation, and does nothing when
 * there is none.
 */
#include "vehicle/TireSmoke.h"

#include "platform/data/Reflect.h"

void TireSmoke::reflect(rut::TypeBuilder<TireSmoke>&) {}

void TireSmoke::onCreate() {
    smoke = getComponent<rut::ParticleSystem>();
    if (smoke) smoke->stop();
}

void TireSmoke::playSmoke() {
    if (smoke) smoke->play();
}

void TireSmoke::stopSmoke() {
    if (smoke) smoke->stop();
}
