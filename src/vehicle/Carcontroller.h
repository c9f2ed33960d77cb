#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

// The player car's driving controller, at the root of every car template.
class Carcontroller : public rut::Component {
    RUT_COMPONENT(Carcontroller)
public:
    static inline rut::Ref<Carcontroller> carController;

    rut::Ref<rut::SceneObject> bodyObj;
    bool isGameCompleted = false;
    bool stopped = false;

    // Stops the car where it stands.
    void StopCar();

    void onCreate() override;
};
