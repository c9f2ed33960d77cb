#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/LayerMask.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

class TireItem;

// A wheel's look: builds its tyre from the game's tyre template and shows only the wheel model
// the player has in use (or the one the market previews).
class JointedWheel : public rut::Component {
    RUT_COMPONENT(JointedWheel)
public:
    std::vector<rut::Ref<rut::Transform>> Joints;
    rut::Ref<rut::Transform> center;
    std::vector<rut::Ref<rut::MeshRenderer>> wheelList;
    std::vector<rut::Vector3> offsets;
    std::vector<float> distance;
    std::vector<float> addingScale;
    float DeformSpeed = 0;
    float distancetoray = 0;
    float timer = 0;
    float maxtime = 0.1f;
    rut::LayerMask WheelCollidebleLayersmask;
    float finalDeformedAddingScale = 0;
    float finalDeformDistanceClose = 0;
    bool candeform = false;
    rut::Ref<TireItem> tireItem;

    void UpdateWheels();
    void OverrideWheelsForMenu(int32_t index);
    void Smash() {}

    void onEnable() override;
    void onDisable() override;
    void onStart() override;
};
