#include "course/MudJoint.h"

#include "course/CourseCar.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "ui/HapticMngr.h"
#include "ui/SoundMngr.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/TruckFx.h"

void MudJoint::reflect(rut::TypeBuilder<MudJoint>& t) {
    t.field("isWater", &MudJoint::isWater).field("cokYavaslat", &MudJoint::cokYavaslat);
}

void MudJoint::onTriggerEnter(rut::Collider& other) {
    rut::SceneObject& o = other.object();
    // The car's spatters show whatever layer they are on.
    if (!isWater && o.name == "MudPiece")
        if (auto* r = o.getComponent<rut::MeshRenderer>()) r->setEnabled(true);
    if (!course::isPlayerCarPart(other)) return;
    Carcontroller* car = course::playerCar();
    if (car) {
        car->kaymaTime = 1;
        car->isSlowly = cokYavaslat;
    }
    // A car arrives with many colliders (wheels, knuckles, struts, body); the piece gives way once
    // for the car's pass, not once for each of them.
    std::erase_if(carInside_, [&](const rut::Ref<rut::Collider>& c) { return !c || c.get() == &other; });
    const bool arriving = carInside_.empty();
    carInside_.emplace_back(&other);
    if (!arriving) return;
    SoundMngr::PlaySpaced(isWater ? "splash_water" : "splash_mud", 0.6f);
    if (TruckFx* fx = TruckFx::ofPlayer()) {
        const rut::Vector3 at = other.transform().position();
        fx->wade(isWater ? FxKind::Water : FxKind::Mud, {at.x, transform().position().y + 0.2f, at.z});
    }
    if (!restPosition_) restPosition_ = transform().position();
    transform().setPosition(transform().position() - rut::Vector3::up() * kSink);
    if (isWater) {
        // One return, timed from the last pass, brings it back to where it rests instead of several
        // racing to heights of their own.
        stopRoutine(comeBack_);
        comeBack_ = startRoutine(ComeBack());
    } else if (car && car->camurParticle) {
        car->camurParticle->play();
    }
    if (!once1) {
        once1 = true;
        HapticMngr::HapticMedium();
    }
}

void MudJoint::onTriggerExit(rut::Collider& other) {
    std::erase_if(carInside_, [&](const rut::Ref<rut::Collider>& c) { return !c || c.get() == &other; });
}

rut::Routine MudJoint::ComeBack() {
    float timer = 0;
    const rut::Vector3 target = *restPosition_;
    while (timer <= 0.1f) {
        const float dt = rut::Time::deltaTime();
        timer += dt;
        transform().setPosition(
            rut::Vector3::lerp(transform().position(), target, rut::Mathf::clamp01(dt * 5)));
        co_await rut::nextFrame();
    }
    transform().setPosition(target);
}
