#pragma once
#include <memory>

#include "platform/anim/AnimatorOverrideController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "platform/spline/SplineComputer.h"
#include "platform/spline/SplineProjector.h"

// The one level component of a level scene: start and finish, progress marker, rival, fuel.
class Level : public rut::Component {
    RUT_COMPONENT(Level)
public:
    rut::Ref<rut::Transform> startPos;
    rut::Ref<rut::Transform> finalPos;
    bool isAi = false;
    rut::Ref<rut::SceneObject> myCar;
    rut::Ref<rut::SceneObject> enemyCar;
    rut::Ref<rut::SplineComputer> spline;
    rut::Ref<rut::SplineProjector> myProjector;
    rut::Ref<rut::SplineProjector> enemyProjector;
    rut::Ref<rut::Transform> aiCarTransform;
    std::shared_ptr<rut::AnimationClip> clip;
    std::shared_ptr<rut::AnimatorOverrideController> animatorOverrideController;
    float fuelTimeMax = 0;
    float fuelTime = 0;

    void Init() {}
    // Starts the race: finds the progress marker and the rival marker.
    void OnLevelStarted();

    void onStart() override;
    void onFrame() override;
};
