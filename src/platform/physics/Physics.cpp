/*
 * Forwards the static physics calls to the current engine's PhysicsWorld, which is looked up again
 * on each call, so no pointer is cached here that could outlive its engine. Setters go through
 * worldFor, which logs when there is no world; queries and syncTransforms do the lookup themselves
 * and quietly fall back to a default. The shorter raycast overloads funnel into the one that
 * reaches the world. The enum name tables and the registration of the component types sit here
 * too.
 */
#include "platform/physics/Physics.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace rut {

namespace {

const std::pair<ForceMode, const char*> kForceModes[] = {{ForceMode::Force, "force"},
                                                         {ForceMode::Acceleration, "acceleration"},
                                                         {ForceMode::Impulse, "impulse"},
                                                         {ForceMode::VelocityChange, "velocityChange"}};
// Named sets stand beside the single flags: freezePosition is bits 1 to 3, value 14, and freezeAll
// is 126. A mix such as FreezePositionX | FreezePositionY, value 6, has no entry.
const std::pair<RigidbodyConstraints, const char*> kConstraints[] = {
    {RigidbodyConstraints::None, "none"},
    {RigidbodyConstraints::FreezePositionX, "freezePositionX"},
    {RigidbodyConstraints::FreezePositionY, "freezePositionY"},
    {RigidbodyConstraints::FreezePositionZ, "freezePositionZ"},
    {RigidbodyConstraints::FreezeRotationX, "freezeRotationX"},
    {RigidbodyConstraints::FreezeRotationY, "freezeRotationY"},
    {RigidbodyConstraints::FreezeRotationZ, "freezeRotationZ"},
    {RigidbodyConstraints::FreezePosition, "freezePosition"},
    {RigidbodyConstraints::FreezeRotation, "freezeRotation"},
    {RigidbodyConstraints::FreezeAll, "freezeAll"}};
const std::pair<CollisionDetectionMode, const char*> kDetection[] = {
    {CollisionDetectionMode::Discrete, "discrete"}, {CollisionDetectionMode::Continuous, "continuous"}};

}  // namespace

// The argument only selects the overload by its type; its value is ignored. The span views a
// static array, so callers may keep it.
std::span<const std::pair<ForceMode, const char*>> enumNames(ForceMode) { return kForceModes; }
std::span<const std::pair<RigidbodyConstraints, const char*>> enumNames(RigidbodyConstraints) {
    return kConstraints;
}
std::span<const std::pair<CollisionDetectionMode, const char*>> enumNames(CollisionDetectionMode) {
    return kDetection;
}

Vector3 Physics::gravity() {
    const PhysicsWorld* w = PhysicsWorld::current();
    // The fallback equals the value a new world starts with, so callers read the same default
    // either way.
    return w ? w->gravity() : Vector3(0, -9.81f, 0);
}

namespace {
// Shared by the setters, whose effect would otherwise be lost without a trace. The caller must
// still test the result for null.
PhysicsWorld* worldFor(const char* what) {
    PhysicsWorld* w = PhysicsWorld::current();
    if (!w)
        Log::warning(std::string("Physics::") + what + ": the engine has no PhysicsWorld; nothing changes");
    return w;
}
}  // namespace

void Physics::setGravity(const Vector3& g) {
    if (PhysicsWorld* w = worldFor("setGravity")) w->setGravity(g);
}

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    if (PhysicsWorld* w = worldFor("ignoreLayerCollision")) w->ignoreLayerCollision(a, b, ignore);
}

bool Physics::getIgnoreLayerCollision(int a, int b) {
    const PhysicsWorld* w = PhysicsWorld::current();
    return w && w->getIgnoreLayerCollision(a, b);
}

bool Physics::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                      RaycastHit& hit, bool hitTriggers) {
    PhysicsWorld* w = PhysicsWorld::current();
    // Without a world the call stops before touching hit, so the caller's RaycastHit keeps its old
    // contents.
    return w && w->raycast(origin, direction, maxDistance, mask, hit, hitTriggers);
}

bool Physics::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask) {
    // The float in third place selects the full overload, and its default leaves triggers out.
    return raycast(origin, direction, maxDistance, mask, hit);
}

bool Physics::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask) {
    // Filled by the full overload and then dropped; only the yes or no is wanted.
    RaycastHit hit;
    return raycast(origin, direction, maxDistance, mask, hit);
}

std::vector<RaycastHit> Physics::raycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, LayerMask mask, bool hitTriggers) {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->raycastAll(origin, direction, maxDistance, mask, hitTriggers) : std::vector<RaycastHit>{};
}

void Physics::syncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->syncTransforms();
}

void registerPhysicsTypes() {
    TypeRegistry& r = TypeRegistry::instance();
    r.add<Rigidbody>();
    r.add<BoxCollider>();
    r.add<SphereCollider>();
    r.add<CapsuleCollider>();
    r.add<MeshCollider>();
    r.add<TerrainCollider>();
    r.add<HingeJoint>();
    r.add<ConfigurableJoint>();
    r.add<SpringJoint>();
}

}  // namespace rut
