#pragma once
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/scene/LayerMask.h"
#include "platform/scene/Ref.h"

namespace rut {

class Collider;
class Rigidbody;

// How addForce and its kin read their argument.
enum class ForceMode {
    Force,           // newtons, spread over the step
    Acceleration,    // m/s^2, spread over the step, whatever the mass
    Impulse,         // newton-seconds, at once
    VelocityChange,  // m/s, at once, whatever the mass
};

// Frozen axes, as bit flags (world axes). Data files name the usual sets or give the bits as a number.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool hasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flags)) != 0;
}

// Continuous detection sweeps a fast body between steps so it cannot tunnel through thin colliders.
enum class CollisionDetectionMode { Discrete, Continuous };

std::span<const std::pair<ForceMode, const char*>> enumNames(ForceMode);
std::span<const std::pair<RigidbodyConstraints, const char*>> enumNames(RigidbodyConstraints);
std::span<const std::pair<CollisionDetectionMode, const char*>> enumNames(CollisionDetectionMode);

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;  // empty for a static collider
};

// The current engine's physics world, for game code. Without a PhysicsWorld system every query
// misses and every setting reads as its default.
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Objects on this layer are left out of ray casts that use the default mask.
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr LayerMask kDefaultRaycastLayers{~(1u << kIgnoreRaycastLayer)};

    static Vector3 gravity();
    static void setGravity(const Vector3& g);

    // The collision matrix: layers a and b stop colliding (and triggering) when ignored.
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool getIgnoreLayerCollision(int a, int b);

    // The nearest hit along the ray within maxDistance, on a layer in mask. Triggers only when asked.
    static bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                        RaycastHit& hit, bool hitTriggers = false);
    static bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, LayerMask mask = kDefaultRaycastLayers);
    static bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        LayerMask mask = kDefaultRaycastLayers);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = kInfinity,
                                              LayerMask mask = kDefaultRaycastLayers,
                                              bool hitTriggers = false);

    // Pushes transforms moved since the last step to the world now, for queries in between.
    static void syncTransforms();
};

// Registers every physics component and record with the type registry, for scene and template files.
void registerPhysicsTypes();

}  // namespace rut
