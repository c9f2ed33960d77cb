/*
 * Swaps the car on show for a new instance of the container's current car, and separately spins a
 * test rig's wheels.
 */
#include "vehicle/MainCarSelector.h"

#include "garage/CarContainer.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "vehicle/Carcontroller.h"

void MainCarSelector::reflect(rut::TypeBuilder<MainCarSelector>& t) {
    t.field("carContainer", &MainCarSelector::carContainer)
        .field("carPosition", &MainCarSelector::carPosition)
        .field("carIndex", &MainCarSelector::carIndex);
}

// Both arguments are ignored; carContainer decides. The old car goes first, so with no current car
// or no position the showroom ends up empty.
void MainCarSelector::CreateCar(int32_t, int32_t) {
    if (Carcontroller* old = Carcontroller::carController.get())
        rut::Engine::current().destroy(old->object());
    const Car* car = carContainer ? carContainer->getCurrentCar() : nullptr;
    if (!car || !carPosition) return;
    if (rut::SceneObject* o = rut::instantiate(car->templateObj, carPosition.get())) {
        o->transform().setLocalPosition(rut::Vector3::zero());
        o->transform().setLocalRotation(rut::Quaternion::identity());
    }
}

void test::reflect(rut::TypeBuilder<test>& t) {
    t.field("frontwheels", &test::frontwheels)
        .field("torque", &test::torque)
        .field("forward", &test::forward);
}

void test::onPhysicsStep() {
    // With torque 2, forward 1 and a 0.02 s step, k is -40; forward -1 gives +40.
    float k = torque * -1000.0f * static_cast<float>(forward) * rut::Time::fixedDeltaTime();
    for (auto& w : frontwheels)
        if (w) w->addTorque(rut::Vector3{1, 0, 0} * k, rut::ForceMode::Force);
}
