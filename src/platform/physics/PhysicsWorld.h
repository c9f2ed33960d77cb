#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

namespace rut {

// The physics world of an engine: add it with engine.addSystem<PhysicsWorld>(). Each fixed step it
// pushes what game code moved to Bullet, steps Bullet once by exactly the fixed step, writes the
// bodies' poses back to their transforms and then sends contact and trigger notices.
class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current engine's world, or null.
    static PhysicsWorld* current();

    void physicsStep(float dt) override;
    void sceneUnloading(Scene& s) override;

    Vector3 gravity() const;
    void setGravity(const Vector3& g);
    // The solver's passes over contacts, and over joints unless they have their own count.
    int solverIterations() const;
    void setSolverIterations(int n);
    // Joints of a jointed rig stay together with enough iterations (see the design notes) while
    // contacts settle with fewer; 0 gives joints the contacts' count.
    int jointSolverIterations() const;
    void setJointSolverIterations(int n);
    // Contact points farther apart than this do not count as touching.
    float contactOffset() const;
    void setContactOffset(float d);

    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool getIgnoreLayerCollision(int a, int b) const;

    bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                 RaycastHit& hit, bool hitTriggers = false);
    std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       LayerMask mask, bool hitTriggers = false);
    void syncTransforms();

    // What the world holds, for tests and diagnostics.
    size_t bodyCount() const;
    size_t colliderCount() const;
    size_t activeJointCount() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace rut
