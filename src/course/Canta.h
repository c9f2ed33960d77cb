#pragma once
#include "platform/physics/Joint.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// A bag hanging on a spring joint: pulled too far from its anchor, it tears off for good.
class Canta : public rut::Component {
    RUT_COMPONENT(Canta)
public:
    static constexpr float kTearDistance = 2.5f;

    rut::Ref<rut::SpringJoint> springJoint;

    void onStart() override;
    void onFrame() override;
};
