/*
 * Keeps a dirt level for the truck and shows it as a tint on its paint, along with wheel spray and
 * landing effects. wade changes the dirt and restarts the spray timer; onFrame repaints when the
 * dirt has changed and emits the spray while the timer runs. onPhysicsStep finds landings by
 * itself, comparing the vertical speed with that of the step before.
 */
#include "vehicle/TruckFx.h"

#include <algorithm>

#include "course/CourseCar.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "ui/SoundMngr.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/MonsterTruckController.h"
#include "vehicle/WheelSkid.h"

void TruckFx::reflect(rut::TypeBuilder<TruckFx>& t) { t.field("dirt", &TruckFx::dirt); }

TruckFx* TruckFx::ofPlayer() {
    Carcontroller* car = course::playerCar();
    if (!car) return nullptr;
    if (auto* fx = car->getComponent<TruckFx>()) return fx;
    return &car->object().addComponent<TruckFx>();
}

void TruckFx::onStart() {
    for (rut::MeshRenderer* r : object().getComponentsInChildren<rut::MeshRenderer>(true))
        if (r->object().name != "MudPiece") paint_.emplace_back(r, r->material.tint);
}

void TruckFx::wade(FxKind kind, const rut::Vector3& at) {
    FxMngr::Burst(kind, at);
    // Nine mud pieces cake a clean truck, as 9 x 0.12 passes 1 and is clamped; four water pieces
    // wash it clean again.
    dirt = std::clamp(dirt + (kind == FxKind::Water ? -kPerWater : kPerMud), 0.0f, 1.0f);
    wading_ = kind;
    wadeLeft_ = kWadeFor;
}

void TruckFx::paint() {
    // Caked mud darkens and browns the paint; two thirds of the way at most, so the car still reads.
    const rut::Color k = rut::Color::lerp(rut::Color::white(), kCaked, dirt * 0.7f);
    // The tint is worked out from the stored original, not the current one, so repeated painting
    // does not darken the car further.
    for (auto& [r, own] : paint_)
        if (r) r->material.tint = own * k;
    painted_ = dirt;
}

void TruckFx::onFrame() {
    // This comes before the wading check so that dirt shows even with no spray due. painted_
    // starts at -1, outside the range of dirt, which forces a first paint.
    if (dirt != painted_) paint();
    const float dt = rut::Time::deltaTime();
    if (wadeLeft_ <= 0) return;
    wadeLeft_ -= dt;
    sprayIn_ -= dt;
    if (sprayIn_ > 0) return;
    sprayIn_ = kSprayEvery;
    for (WheelSkid* w : object().getComponentsInChildren<WheelSkid>())
        FxMngr::Spray(wading_, w->transform().position(), 5);
}

void TruckFx::onPhysicsStep() {
    Carcontroller* car = getComponent<Carcontroller>();
    MonsterTruckController* t = car ? car->truck.get() : nullptr;
    const rut::Rigidbody* rb = t ? t->rb.get() : nullptr;
    if (!rb) return;
    const float vy = rb->velocity().y;
    // A fall stopped at once is the ground met: a thud and a puff where the truck came down.
    if (lastVy_ < -kLandingSpeed && vy > lastVy_ * 0.3f) {
        // The last value grows with the speed of the fall: 6 m/s gives 0.5, and 12 m/s or more
        // gives 1.
        SoundMngr::PlaySpaced("landing", 0.4f, std::clamp(-lastVy_ / 12.0f, 0.4f, 1.0f));
        FxMngr::Burst(FxKind::Dust, rb->transform().position() - rut::Vector3{0, 0.8f, 0});
    }
    lastVy_ = vy;
}
