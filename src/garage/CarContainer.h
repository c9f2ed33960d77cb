#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/Sprite.h"
#include "platform/data/Template.h"
#include "platform/scene/Component.h"

// One variant of a car.
struct Car {
    RUT_RECORD(Car)
    rut::Template templateObj;  // "template" in data
    rut::Sprite carImg;
    int32_t price = 0;  // -1: got through a rewarded advertisement
    int32_t power = 0;
    int32_t suspension = 0;
    int32_t handles = 0;
};

struct CarData {
    RUT_RECORD(CarData)
    std::string carName;
    std::vector<Car> mods;
};

// The car catalogue; a car is addressed by car index and type (variant) index.
struct CarContainer {
    RUT_RECORD(CarContainer)
    std::vector<CarData> cars;

    int32_t getCurrentCarIndex() const;
    int32_t getCurrentCarMod() const;
    // The variant in use; null when the stored indices are outside the catalogue.
    const Car* getCurrentCar() const;
};

struct Wheel {
    RUT_RECORD(Wheel)
    std::string wheelname;
    int32_t price = 0;
    rut::Sprite wheelimage;
};

// The wheel catalogue: wheel index i names the same wheel model on every car.
struct WheelContainer {
    RUT_RECORD(WheelContainer)
    std::vector<Wheel> wheellist;
};
