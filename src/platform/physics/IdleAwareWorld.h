#pragma once
// Bullet's world, with sleeping kinematic bodies left out of its per-body passes; see
// IdleAwareWorld.cpp. Game code never includes this.
#include <btBulletDynamicsCommon.h>

namespace rut::detail {

// Every step Bullet walks its list of non-static bodies several times (gravity, motion prediction,
// integration, predictive contacts, deactivation, motion states, forces). For a kinematic body that
// sleeps each of those passes does nothing: it has no motion of its own, and nothing but a move
// (which wakes it) changes that. Idle props are hundreds of such bodies, so for the length of a
// step the list holds only the others. The body stays in the world: its broadphase proxy, pairs,
// islands and contacts are untouched.
class IdleAwareWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    int stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) override;
    // Over the bodies' list rather than every collision object: every body of ours is added
    // non-static (the static flag is cleared before), so each kinematic one is on that list.
    void saveKinematicState(btScalar timeStep) override;

private:
    btAlignedObjectArray<btRigidBody*> all_;
};

}  // namespace rut::detail
