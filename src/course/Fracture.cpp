/*
 * Releases every rigid body found in the object's hierarchy, not just direct children as Agac
 * does. onc is never cleared, so the sound and release happen once.
 */
#include "course/Fracture.h"

#include "course/CourseCar.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneObject.h"
#include "ui/SoundMngr.h"

void Fracture::reflect(rut::TypeBuilder<Fracture>&) {}

void Fracture::onTriggerEnter(rut::Collider& other) {
    if (!course::isCar(other) || onc) return;
    onc = true;
    SoundMngr::Play("crate_break");
    for (rut::Rigidbody* rb : object().getComponentsInChildren<rut::Rigidbody>(true))
        rb->setIsKinematic(false);
}
