#pragma once

// Registers every component type, platform and game, for scene and template files.
void registerGameTypes();

namespace rut {
class PhysicsWorld;
}

// Every collider of the player's car is on this layer.
constexpr int kCarLayer = 9;
// Obstacles whose contact with the car body gives bump feedback.
constexpr int kBumpLayer = 17;
// The collision matrix and solver settings the game plays with.
void configurePhysics(rut::PhysicsWorld& world);
