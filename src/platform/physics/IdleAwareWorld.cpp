/*
 * Takes sleeping kinematic bodies off Bullet's list of non-static bodies before a step and
 * restores the full list once the step returns.
 */
#include "platform/physics/IdleAwareWorld.h"

namespace rut::detail {

int IdleAwareWorld::stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) {
    all_.resize(0);
    all_.reserve(m_nonStaticRigidBodies.size());
    int kept = 0;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* b = m_nonStaticRigidBodies[i];
        all_.push_back(b);
        if (b->getActivationState() == ISLAND_SLEEPING && b->isKinematicObject()) continue;
        // kept never passes i, so compacting in place overwrites no body still to be read. With A,
        // a sleeping kinematic B and C, kept ends at 2 and the list is A, C.
        m_nonStaticRigidBodies[kept++] = b;
    }
    m_nonStaticRigidBodies.resize(kept);
    const int steps = btDiscreteDynamicsWorld::stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
    // Bullet keeps no index into the list, so putting it back as it was is all it takes.
    m_nonStaticRigidBodies.copyFromArray(all_);
    return steps;
}

void IdleAwareWorld::saveKinematicState(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* b = m_nonStaticRigidBodies[i];
        if (b->getActivationState() != ISLAND_SLEEPING && b->isKinematicObject())
            b->saveKinematicState(timeStep);
    }
}

}  // namespace rut::detail
