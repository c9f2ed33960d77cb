#pragma once
#include <cstdint>
#include <memory>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

struct CarContainer;
class Carcontroller;

// Places the player's chosen car for a run; the rest of the game finds the car here.
class CarManager : public rut::Component {
    RUT_COMPONENT(CarManager)
public:
    static inline rut::Ref<CarManager> Instance;

    rut::Ref<rut::Transform> carPosition;
    std::shared_ptr<CarContainer> container;
    rut::Ref<Carcontroller> myCar;
    int32_t carIndex = 0;

    void CreateCar(rut::Transform* pos, bool main);

    void onCreate() override;
};
