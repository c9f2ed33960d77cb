/*
 * Adds up scaled frame time and destroys its own object once that reaches `lifetime`.
 */
#include "ui/FxBurst.h"

#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

void FxBurst::reflect(rut::TypeBuilder<FxBurst>& t) { t.field("lifetime", &FxBurst::lifetime); }

void FxBurst::onFrame() {
    age_ += rut::Time::deltaTime();
    if (age_ >= lifetime) rut::destroy(object());
}
