/*
 * Registers the members of three groups of off-road suspension parts under the names used by
 * reflection, and contains no behaviour.
 */
#include "vehicle/OffroadWheel.h"

#include "platform/data/Reflect.h"

void Offroad_Wheel::reflect(rut::TypeBuilder<Offroad_Wheel>& t) {
    t.field("wheelCollider", &Offroad_Wheel::wheelCollider)
        .field("wheelMesh", &Offroad_Wheel::wheelMesh)
        .field("steeringJoint", &Offroad_Wheel::steeringJoint)
        .field("upperArm", &Offroad_Wheel::upperArm)
        .field("lowerArm", &Offroad_Wheel::lowerArm)
        .field("absorber", &Offroad_Wheel::absorber)
        .field("spring", &Offroad_Wheel::spring);
}

// Differs from Offroad_Wheel above by more than the underscore: that type registers one wheel's
// collider, mesh and arms, this one a left and a right along with axle parts.
void OffroadWheel::reflect(rut::TypeBuilder<OffroadWheel>& t) {
    t.field("left", &OffroadWheel::left)
        .field("right", &OffroadWheel::right)
        .field("axle", &OffroadWheel::axle)
        .field("cardan", &OffroadWheel::cardan)
        .field("tieRod", &OffroadWheel::tieRod);
}

void OtherOffroadElements::reflect(rut::TypeBuilder<OtherOffroadElements>& t) {
    t.field("cardans", &OtherOffroadElements::cardans)
        .field("tieRods", &OtherOffroadElements::tieRods)
        .field("axles", &OtherOffroadElements::axles);
}
