/*
 * Answers whether a collider is the car's and finds that car. isCar looks at the layer alone,
 * onPlayerCar at the hierarchy under the car from playerCar, and isPlayerCarPart demands both.
 * Nothing is cached, so each call follows the manager's present car.
 */
#include "course/CourseCar.h"

#include "game/GameTypes.h"
#include "game/MainManager.h"
#include "platform/fx/Camera.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/Tween.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"

namespace course {

bool isCar(const rut::Collider& other) { return other.object().layer() == kCarLayer; }

bool isPlayerCarPart(const rut::Collider& other) { return isCar(other) && onPlayerCar(other); }

bool onPlayerCar(const rut::Collider& other) {
    const Carcontroller* car = playerCar();
    // Before a car is spawned this is false for every collider, so isPlayerCarPart is too.
    return car && other.transform().isChildOf(car->transform());
}

Carcontroller* playerCar() {
    MainManager* mm = MainManager::instance.get();
    if (!mm) return nullptr;
    CarManager* cm = mm->carManager();
    return cm ? cm->myCar.get() : nullptr;
}

void shakeMainCamera(float duration, const rut::Vector3& strength, int vibrato, float randomness) {
    if (rut::Camera* cam = rut::Camera::main())
        rut::Tween::shakeRotation(cam->transform(), duration, strength, vibrato, randomness, true);
}

}  // namespace course
