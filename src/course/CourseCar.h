#pragma once
#include "platform/core/Vector3.h"

namespace rut {
class Collider;
}
class Carcontroller;

// What the course's triggers share: how they recognise the player's car and reach it.
namespace course {

// Every collider of the player's car sits on the car layer; tags are never compared.
bool isCar(const rut::Collider& other);
// Whether the collider belongs to the player's car itself (its object lies under the car's root),
// not merely to something else on the car layer: a broken tree's pieces join that layer too, and
// the course's triggers count the car, not what it knocked loose.
bool isPlayerCarPart(const rut::Collider& other);
// Whether the collider's object lies under the player car's root, whatever its layer.
bool onPlayerCar(const rut::Collider& other);
// The player's car through the game manager's spawner, or null before one is spawned.
Carcontroller* playerCar();
// A rotation shake of the main camera, when the scene has one.
void shakeMainCamera(float duration, const rut::Vector3& strength, int vibrato, float randomness);

}  // namespace course
