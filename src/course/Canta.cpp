#include "course/Canta.h"

#include "platform/data/Reflect.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

void Canta::reflect(rut::TypeBuilder<Canta>&) {}

void Canta::onStart() { springJoint = getComponent<rut::SpringJoint>(); }

void Canta::onFrame() {
    if (!springJoint) return;
    rut::Rigidbody* anchor = springJoint->connectedBody();
    if (!anchor) return;
    const float d = rut::Vector3::distance(anchor->transform().position(), transform().position());
    if (d <= kTearDistance) return;
    rut::destroy(*springJoint);
    // Gone for good, even before the deferred destruction runs at the end of the frame.
    springJoint.reset();
}
