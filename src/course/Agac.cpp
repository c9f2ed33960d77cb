/*
 * Breaks once, at the first collider on the car layer: feedback plays, the pieces are released to
 * physics, and a routine changes their layer later. kirik is never cleared, so later contacts do
 * nothing.
 */
#include "course/Agac.h"

#include "course/CourseCar.h"
#include "game/GameTypes.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"
#include "ui/HapticMngr.h"
#include "ui/SoundMngr.h"

void Agac::reflect(rut::TypeBuilder<Agac>&) {}

void Agac::onTriggerEnter(rut::Collider& other) {
    if (!course::isCar(other) || kirik) return;
    HapticMngr::HapticMedium();
    SoundMngr::PlaySpaced("tree_break", 0.3f);
    kirik = true;
    // Only direct children are released, and one without a Rigidbody stays put, though
    // piecesToCarLayer still changes its layer.
    for (rut::Transform* piece : transform().children())
        if (auto* rb = piece->object().getComponent<rut::Rigidbody>()) rb->setIsKinematic(false);
    startRoutine(piecesToCarLayer());
}

rut::Routine Agac::piecesToCarLayer() {
    co_await rut::seconds(kPiecesJoinCarAfter);
    // On the car's layer the fallen pieces no longer collide with the car.
    for (rut::Transform* piece : transform().children()) piece->object().setLayer(kCarLayer);
}
