#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Pelicorn {

// The attribution SDK's presence in the scene: the object "TessinSDKObject" that start-up makes,
// surviving scene loads. The SDK itself is rut::AttributionSdk::current().
class AttributionComponent : public rut::Component {
    RUT_COMPONENT(AttributionComponent)
public:
    static inline rut::Ref<AttributionComponent> instance;
    void onCreate() override { instance = rut::Ref<AttributionComponent>(this); }
    void onDestroy() override {
        if (instance.get() == this) instance.reset();
    }
};

}  // namespace Pelicorn
