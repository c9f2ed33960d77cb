#pragma once
#include <utility>
#include <vector>

#include "platform/core/Color.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "ui/FxMngr.h"

class WheelSkid;

// What the player's truck shows of where it has been: mud caked on its paint that builds in mud
// and washes off in water, spray from the wheels while it wades, a thud and dust where it lands.
// It only looks; the driving is left as it is.
class TruckFx : public rut::Component {
    RUT_COMPONENT(TruckFx)
public:
    static constexpr float kPerMud = 0.12f;   // a mud piece crossed
    static constexpr float kPerWater = 0.3f;  // washed off by a water piece
    static constexpr float kWadeFor = 0.5f;   // spray goes on this long after the last piece
    static constexpr float kSprayEvery = 0.12f;
    static constexpr float kLandingSpeed = 5;  // m/s down, stopped within a step
    inline static const rut::Color kCaked{0.42f, 0.30f, 0.18f, 1};

    float dirt = 0;  // 0 clean to 1 caked

    // A mud or water piece taken: the burst where the wheel went in, the dirt it leaves or takes.
    void wade(FxKind kind, const rut::Vector3& at);
    // The player car's effects, added to it on first use.
    static TruckFx* ofPlayer();

    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;

private:
    void paint();

    std::vector<std::pair<rut::Ref<rut::MeshRenderer>, rut::Color>> paint_;  // each part's own tint
    float painted_ = -1;
    FxKind wading_ = FxKind::Mud;
    float wadeLeft_ = 0;
    float sprayIn_ = 0;
    float lastVy_ = 0;
};
