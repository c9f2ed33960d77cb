#pragma once
#include <optional>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// A piece of mud or water surface: gives way under the car and slows it; water springs back.
class MudJoint : public rut::Component {
    RUT_COMPONENT(MudJoint)
public:
    static constexpr float kSink = 0.2f;

    bool isWater = false;
    bool cokYavaslat = false;
    bool once1 = false;

    void onTriggerEnter(rut::Collider& other) override;
    void onTriggerExit(rut::Collider& other) override;

private:
    rut::Routine ComeBack();

    std::optional<rut::Vector3> restPosition_;  // where the water returns to; taken at the first arrival
    rut::RoutineId comeBack_;
    // The car's colliders inside now: a pass lasts from the first one's arrival until the last leaves.
    std::vector<rut::Ref<rut::Collider>> carInside_;
};
