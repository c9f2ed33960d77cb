/*
 * Judges from a wheel's contact with the ground whether the tyre spins or slides, and drives
 * smoke, dust, sound and vibration from that. onContactStay compares the speed of the tyre's
 * surface with the wheel's speed along the car's heading, and smokeFor turns the verdict and its
 * strength into effects. onContactEnd stops the smoke, and WaterEffect is a separate path that
 * plays a splash.
 */
#include "vehicle/WheelSkid.h"

#include <algorithm>
#include <cmath>

#include "course/CourseCar.h"
#include "game/MainManager.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "ui/FxMngr.h"
#include "ui/HapticMngr.h"
#include "ui/SoundMngr.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/TireSmoke.h"

void WheelSkid::reflect(rut::TypeBuilder<WheelSkid>& t) {
    t.field("rb", &WheelSkid::rb).field("smoke", &WheelSkid::smoke).field("lastSkid", &WheelSkid::lastSkid);
}

void WheelSkid::onCreate() {
    wheel = getComponent<rut::Rigidbody>();
    sphereCollider = getComponent<rut::SphereCollider>();
}

// A margin of 1 either way counts as grip: at 5 along the heading, a surface speed of 6.5 is a
// spin, 3.5 a slide and 5.5 neither.
WheelSkid::Skid WheelSkid::judge(float surfaceSpeed, float along) {
    if (surfaceSpeed > along + 1) return Skid::Spin;
    if (surfaceSpeed < along - 1) return Skid::Slide;
    return Skid::None;
}

// A difference of 4 or more gives full intensity, so the 0.5 threshold in smokeFor needs a
// difference above 2.
float WheelSkid::intensity(float surfaceSpeed, float speed) {
    return std::min(std::abs(surfaceSpeed - speed) / MaxSkidIntensity, 1.0f);
}

float WheelSkid::radius() const {
    const rut::SphereCollider* s = sphereCollider.get();
    if (!s) return 0;
    const rut::Vector3 k = s->transform().lossyScale();
    return s->radius() * std::max({std::abs(k.x), std::abs(k.y), std::abs(k.z)});
}

void WheelSkid::onContactStay(const rut::Contact& c) {
    // Contacts are judged on one game frame in twenty, so smoke once started runs on until the
    // next judged frame or the end of the contact.
    if (rut::Time::gameFrameCount() % 20 != 0) return;
    const rut::Rigidbody* w = wheel.get();
    if (!w) return;
    const rut::Transform& t = w->transform();
    // Taking just the part about the wheel's own x axis leaves out the turning of the car as a
    // whole.
    const float omega = std::abs(t.inverseTransformDirection(w->angularVelocity()).x);
    const rut::Vector3 v = w->velocity();
    const float speed = v.magnitude();
    // Along the heading in world axes: in the spinning wheel's own axes the velocity turns with
    // the tyre, and a wheel rolling cleanly would read as skidding at most angles.
    const float along = rb ? std::abs(rut::Vector3::dot(v, rb->transform().forward())) : speed;
    const float surface = omega * radius();
    // The kind of skid uses the speed along the heading, but the intensity uses the full speed,
    // sideways motion included. With surface 10, along 7 and speed 7.5 it is a spin of intensity
    // 0.625.
    smokeFor(judge(surface, along), intensity(surface, speed), c);
}

void WheelSkid::smokeFor(Skid skid, float skidIntensity, const rut::Contact& c) {
    TireSmoke* s = smoke.get();
    if (skid == Skid::None) {
        lastSkid = -1;
        if (s) s->stopSmoke();
        return;
    }
    if (c.points.empty()) return;
    if (skidIntensity > 0.5f && s) {
        // Dry ground throws dust as the tyre bites; in mud or water the wading spray says it.
        const Carcontroller* car = course::playerCar();
        const bool dry = car && car->kaymaTime <= 0 && transform().isChildOf(car->transform());
        // This check must stay ahead of playSmoke, so that dust bursts when the smoke begins and
        // not again while it is playing.
        if (dry && s->smoke && !s->smoke->isPlaying()) FxMngr::Burst(FxKind::Dust, c.points.front().point);
        s->playSmoke();
        if (skid == Skid::Spin) HapticMngr::HapticLight();
        SoundMngr::PlaySpaced("skid", 0.45f, 0.6f);
    } else if (s) {
        s->stopSmoke();
    }
}

void WheelSkid::onContactEnd(const rut::Contact&) {
    // A wheel off the ground gets no more contact calls, so nothing else would stop its smoke.
    if (TireSmoke* s = smoke.get()) s->stopSmoke();
}

void WheelSkid::WaterEffect(const rut::Vector3& position) {
    MainManager* mm = MainManager::instance.get();
    rut::ParticleSystem* p = mm ? mm->GetWaterParticle() : nullptr;
    if (!p) return;
    p->transform().setPosition(position);
    p->play();
}
