#pragma once
#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

// A horizontal bar with an arrow sliding across seven zones (x2 x3 x4 x5 x4 x3 x2); the text shows
// a base amount times the zone under the arrow. A display only: nothing pays by it.
class MultiplierManager : public rut::Component {
    RUT_COMPONENT(MultiplierManager)
public:
    bool arrowmovement = true;
    bool goright = false;
    int32_t multiplier = 0;
    int32_t multipliergainedmoney = 0;
    int32_t gainedPriceInitial = 0;
    rut::Ref<rut::Text> multipliergainedMoneytext;
    rut::Ref<rut::RectTransform> arrowMultiplier;
    int32_t arrowSpeed = 0;

    // The zone's multiplier at the arrow's x, or 0 outside the bar (-180 <= x < 180).
    static int32_t zoneAt(float x);

    void onFrame() override;
};
