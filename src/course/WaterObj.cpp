#include "course/WaterObj.h"

#include <cstring>

#include "course/CourseCar.h"
#include "course/WaterReceiver.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"

void WaterObj::reflect(rut::TypeBuilder<WaterObj>&) {}

void WaterObj::onTriggerEnter(rut::Collider& other) {
    // Whatever the layer: the wheels' effect component is what marks a wheel, of the player's car.
    if (!course::onPlayerCar(other)) return;
    for (const auto& c : other.object().components()) {
        if (std::strcmp(c->typeName(), "WheelSkid") != 0) continue;
        if (auto* r = dynamic_cast<WaterReceiver*>(c.get())) r->WaterEffect(other.transform().position());
        return;
    }
}
