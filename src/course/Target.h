#pragma once
#include "platform/core/Color.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/indicator/OffScreenIndicator.h"
#include "platform/scene/Component.h"

// The finish of a level: announced to the off-screen indicator at level start, its marker's
// texture scrolling; a car reaching its trigger volume completes the level.
class Target : public rut::Component, public rut::IndicatorTarget {
    RUT_COMPONENT(Target)
public:
    rut::Color targetColor{1, 0, 0, 1};
    bool needBoxIndicator = true;
    bool needArrowIndicator = true;
    bool needDistanceText = true;
    rut::Ref<rut::Component> indicator;  // the indicator's own slot; the game leaves it alone
    rut::Ref<rut::ParticleSystem> endParticle;
    rut::Ref<rut::MeshRenderer> rendererObj;

    rut::Color TargetColor() const override { return targetColor; }
    bool NeedBoxIndicator() const override { return needBoxIndicator; }
    bool NeedArrowIndicator() const override { return needArrowIndicator; }
    bool NeedDistanceText() const override { return needDistanceText; }
    float GetDistance(const rut::Vector3& cameraPosition) const override;
    rut::Vector3 indicatorPosition() const override;
    std::weak_ptr<const void> indicatorLifetime() const override { return lifetime(); }

    void Init();

    void onDisable() override;
    void onFrame() override;
    void onTriggerEnter(rut::Collider& other) override;
};
