#pragma once
#include "platform/scene/Component.h"

// One effect's particles: the object lives until its last particle has faded, then goes.
class FxBurst : public rut::Component {
    RUT_COMPONENT(FxBurst)
public:
    float lifetime = 1;

    void onFrame() override;

private:
    float age_ = 0;
};
