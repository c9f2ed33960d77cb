/*
 * Drives the finish marker while a level runs. Init and onDisable announce the target to the
 * off-screen indicator, with true and then false, and the overrides supply its position and
 * distance. When a car enters the trigger, the marker is hidden and control passes to
 * MainManager::GameCompleted.
 */
#include "course/Target.h"

#include <cmath>

#include "game/MainManager.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "vehicle/Carcontroller.h"

void Target::reflect(rut::TypeBuilder<Target>& t) {
    t.field("targetColor", &Target::targetColor)
        .field("needBoxIndicator", &Target::needBoxIndicator)
        .field("needArrowIndicator", &Target::needArrowIndicator)
        .field("needDistanceText", &Target::needDistanceText)
        .field("endParticle", &Target::endParticle)
        .field("rendererObj", &Target::rendererObj);
}

float Target::GetDistance(const rut::Vector3& c) const {
    rut::Vector3 p = transform().position();
    float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

rut::Vector3 Target::indicatorPosition() const { return transform().position(); }

void Target::Init() { rut::OffScreenIndicator::TargetStateChanged.invoke(this, true); }

void Target::onDisable() { rut::OffScreenIndicator::TargetStateChanged.invoke(this, false); }

void Target::onFrame() {
    if (rendererObj) rendererObj->setTextureOffset({2.0f * rut::Time::time(), 0});
}

void Target::onTriggerEnter(rut::Collider& other) {
    // The car may touch with one of several colliders, so the controller is sought among the
    // parents. Further entries do not complete the level twice, since GameCompleted returns once
    // the run has ended.
    if (!other.getComponentInParent<Carcontroller>()) return;
    if (endParticle) endParticle->play();
    if (rendererObj) rendererObj->setEnabled(false);
    if (MainManager* mm = MainManager::instance.get()) mm->GameCompleted();
}
