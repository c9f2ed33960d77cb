#include "platform/physics/TriggerDispatcher.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <new>

namespace rut::detail {

namespace {

bool isTrigger(const btCollisionObjectWrapper* w) {
    return (w->getCollisionObject()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Works from GJK distance alone, so the reported depth is never more than the two margins
// together.
class TriggerOverlap : public btActivatingCollisionAlgorithm {
public:
    TriggerOverlap(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                   const btCollisionObjectWrapper* b)
        : btActivatingCollisionAlgorithm(ci, a, b) {
        manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
    }
    ~TriggerOverlap() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                          const btDispatcherInfo&, btManifoldResult* out) override {
        out->setPersistentManifold(manifold_);
        // Drops the last step's point first; left in, it would still report an overlap after the
        // shapes part.
        manifold_->clearManifold();
        const auto* sa = static_cast<const btConvexShape*>(a->getCollisionShape());
        const auto* sb = static_cast<const btConvexShape*>(b->getCollisionShape());
        const btTransform& ta = a->getWorldTransform();
        const btTransform& tb = b->getWorldTransform();
        // Distance measures the shapes without their margins, so these are added back by hand.
        // With margins of 0.04 each, a gap of 0.05 gives depth -0.03, an overlap; a gap of 0.1
        // gives 0.02 and leaves the manifold empty.
        const btScalar margins = sa->getMargin() + sb->getMargin();
        btGjkEpaSolver2::sResults r;
        btScalar depth;
        btVector3 normal, onB;
        if (btGjkEpaSolver2::Distance(sa, ta, sb, tb, tb.getOrigin() - ta.getOrigin(), r)) {
            // Cores apart: the shapes overlap as far as their margins reach over the gap.
            depth = r.distance - margins;
            if (depth > 0) return;
            normal = r.distance > SIMD_EPSILON ? (r.witnesses[0] - r.witnesses[1]) / r.distance
                                               : btVector3(0, 1, 0);
            onB = r.witnesses[1] + normal * sb->getMargin();
        } else {
            // Cores inside each other (or too close for the test to tell): deep enough for a trigger.
            depth = -margins;
            normal = ta.getOrigin() - tb.getOrigin();
            normal = normal.length2() > SIMD_EPSILON ? normal.normalized() : btVector3(0, 1, 0);
            onB = (ta.getOrigin() + tb.getOrigin()) * btScalar(0.5);
        }
        out->addContactPoint(normal, onB, depth);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        // A fraction of 1 means no hit within the step, so this pair never shortens a body's
        // motion.
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override { manifolds.push_back(manifold_); }

private:
    btPersistentManifold* manifold_ = nullptr;
};

// Bullet's own, which would come to the same answer for a pair of sleeping objects (nothing to
// do) after a virtual call and more tests; idle props make hundreds of such pairs every step.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->isActive() && !b->isActive()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

TriggerDispatcher::TriggerDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    setNearCallback(nearCallback);
}

btCollisionAlgorithm* TriggerDispatcher::findAlgorithm(const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b,
                                                       btPersistentManifold* sharedManifold,
                                                       ebtDispatcherQueryType queryType) {
    // A shared manifold belongs to a caller that gathers many parts (a mesh's triangles): those
    // keep Bullet's own algorithms, as do compounds, whose children come back here one by one.
    if (queryType == BT_CONTACT_POINT_ALGORITHMS && !sharedManifold && (isTrigger(a) || isTrigger(b)) &&
        a->getCollisionShape()->isConvex() && b->getCollisionShape()->isConvex()) {
        btCollisionAlgorithmConstructionInfo ci;
        // The base class keeps this pointer, and the constructor and destructor above use it to
        // get and release the manifold.
        ci.m_dispatcher1 = this;
        void* mem = allocateCollisionAlgorithm(static_cast<int>(sizeof(TriggerOverlap)));
        // Built in the dispatcher's own memory because Bullet destroys an algorithm by calling its
        // destructor and handing the block back to the dispatcher.
        return new (mem) TriggerOverlap(ci, a, b);
    }
    return btCollisionDispatcher::findAlgorithm(a, b, sharedManifold, queryType);
}

}  // namespace rut::detail
