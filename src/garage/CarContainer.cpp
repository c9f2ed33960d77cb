#include "garage/CarContainer.h"

#include "game/PrefManager.h"
#include "platform/data/Reflect.h"

void Car::reflect(rut::TypeBuilder<Car>& t) {
    t.field("template", &Car::templateObj)
        .field("carImg", &Car::carImg)
        .field("price", &Car::price)
        .field("power", &Car::power)
        .field("suspension", &Car::suspension)
        .field("handles", &Car::handles);
}

void CarData::reflect(rut::TypeBuilder<CarData>& t) {
    t.field("carName", &CarData::carName).field("mods", &CarData::mods);
}

void CarContainer::reflect(rut::TypeBuilder<CarContainer>& t) {
    t.field("cars", &CarContainer::cars);
}

int32_t CarContainer::getCurrentCarIndex() const {
    return Gprefs::UsingCarIndex();
}
int32_t CarContainer::getCurrentCarMod() const {
    return Gprefs::UsingCarType();
}

const Car* CarContainer::getCurrentCar() const {
    int32_t c = getCurrentCarIndex(), m = getCurrentCarMod();
    if (c < 0 || c >= static_cast<int32_t>(cars.size())) return nullptr;
    const auto& mods = cars[static_cast<size_t>(c)].mods;
    if (m < 0 || m >= static_cast<int32_t>(mods.size())) return nullptr;
    return &mods[static_cast<size_t>(m)];
}

void Wheel::reflect(rut::TypeBuilder<Wheel>& t) {
    t.field("wheelname", &Wheel::wheelname)
        .field("price", &Wheel::price)
        .field("wheelimage", &Wheel::wheelimage);
}

void WheelContainer::reflect(rut::TypeBuilder<WheelContainer>& t) {
    t.field("wheellist", &WheelContainer::wheellist);
}
