/*
 * Adds the garage's seven component classes to the type registry; call it before loading data that
 * names them, and add a new garage component here as well.
 */
#include "garage/GarageTypes.h"

#include "garage/CarBuyButton.h"
#include "garage/CarSelectButton.h"
#include "garage/MarketController.h"
#include "garage/MarketWorld.h"
#include "garage/UpgradeBT.h"
#include "garage/UygunBT.h"
#include "garage/WheelSelectButton.h"
#include "platform/data/Reflect.h"

void registerGarageTypes() {
    auto& r = rut::TypeRegistry::instance();
    r.add<MarketController>();
    r.add<MarketWorld>();
    r.add<CarBuyButton>();
    r.add<CarSelectButton>();
    r.add<WheelSelectButton>();
    r.add<UpgradeBT>();
    r.add<UygunBT>();
}
