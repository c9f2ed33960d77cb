#include "vehicle/Carcontroller.h"

#include "platform/data/Reflect.h"

void Carcontroller::reflect(rut::TypeBuilder<Carcontroller>& t) {
    t.field("bodyObj", &Carcontroller::bodyObj);
}

void Carcontroller::onCreate() {
    carController = rut::Ref<Carcontroller>(this);
}

void Carcontroller::StopCar() {
    stopped = true;
}
