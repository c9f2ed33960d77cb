#pragma once
#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

// A showroom: shows one car model standing still under the first child of ALLCARS.
class MarketWorld : public rut::Component {
    RUT_COMPONENT(MarketWorld)
public:
    bool isForMenu = false;
    rut::Ref<rut::Transform> ALLCARS;
    rut::Ref<rut::SceneObject> lastInstantiatedCAR;

    // The car in use; only for the menu showroom.
    void OpenReleatedCar();
    // The given variant, whatever the showroom.
    void OpenReleatedCarForMenu(int32_t carindex, int32_t typeindex);

    void onEnable() override;

private:
    rut::Routine showCarInUseSoon();
};
