#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/Sprite.h"
#include "platform/data/Template.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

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

    // Indices are trusted, as the market builds its buttons from these same lists; outside the
    // lists the result is null (or 0, or an empty name) rather than undefined.
    const Car* GetCar(int32_t index, int32_t mod) const;
    // The variant in use; null when the stored indices are outside the catalogue.
    const Car* getCurrentCar() const;
    int32_t getCurrentCarIndex() const;
    int32_t getCurrentCarMod(int32_t carIndex = 0) const;
    std::string GetCarName(int32_t carIndex) const;
    static int32_t getPowerLevel(int32_t carIndex, int32_t mod);
    static int32_t getSuspensionLevel(int32_t carIndex, int32_t mod);
    static int32_t getHandlingLevel(int32_t carIndex, int32_t mod);
    static void setPowerLevel(int32_t carIndex, int32_t mod, int32_t val);
    static void setSuspensionLevel(int32_t carIndex, int32_t mod, int32_t val);
    static void setHandlingLevel(int32_t carIndex, int32_t mod, int32_t val);
    int32_t getPowerValue(int32_t carIndex, int32_t mod) const;
    int32_t getSuspensionValue(int32_t carIndex, int32_t mod) const;
    int32_t getHandlingValue(int32_t carIndex, int32_t mod) const;
};

struct Wheel {
    RUT_RECORD(Wheel)
    std::string wheelname;
    int32_t price = 0;
    rut::Sprite wheelimage;
};

// The tyre placed on each wheel: one wheel model per catalogue wheel, in catalogue order.
class TireItem : public rut::Component {
    RUT_COMPONENT(TireItem)
public:
    std::vector<rut::Ref<rut::Transform>> joints;
    std::vector<rut::Ref<rut::SceneObject>> meshList;
    rut::Ref<rut::Transform> center;
};

// Ownership of car variants, kept in the store; the first variant of the first car is always owned.
class CarClass_G : public rut::Component {
    RUT_COMPONENT(CarClass_G)
public:
    static inline rut::Ref<CarClass_G> Instance;
    static bool isCarbought(int32_t carIndex, int32_t typeIndex);
    static void Carbought(int32_t carIndex, int32_t typeIndex);
    static int32_t GetMaksimumBoughtType(int32_t carindex);
    void onCreate() override;
};

// Ownership of wheels, kept in the store; the first wheel is always owned.
class WheelClass_G : public rut::Component {
    RUT_COMPONENT(WheelClass_G)
public:
    static inline rut::Ref<WheelClass_G> Instance;
    static bool isWheelBought(int32_t wheelIndex);
    static void WheelBought(int32_t wheelIndex);
    void onCreate() override;
};

// The wheel catalogue: wheel index i names the same wheel model on every car.
struct WheelContainer {
    RUT_RECORD(WheelContainer)
    std::vector<Wheel> wheellist;
};
