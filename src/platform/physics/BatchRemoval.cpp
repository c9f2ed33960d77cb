/*
 * Takes the leaving bodies out of the world's non-static list, drops the overlapping pairs that
 * touch their proxies, then removes each object from the collision world while an empty pair cache
 * stands in. The pairs must go first, while the real cache is still in place.
 */
#include "platform/physics/BatchRemoval.h"

#include <unordered_set>

namespace rut::detail {

namespace {

class PairsOf : public btOverlapCallback {
public:
    explicit PairsOf(const std::unordered_set<const btBroadphaseProxy*>& proxies) : proxies_(proxies) {}
    // True removes the pair (and frees its contact manifold).
    bool processOverlap(btBroadphasePair& pair) override {
        return proxies_.count(pair.m_pProxy0) != 0 || proxies_.count(pair.m_pProxy1) != 0;
    }

private:
    const std::unordered_set<const btBroadphaseProxy*>& proxies_;
};

}  // namespace

void removeAtOnce(btDiscreteDynamicsWorld& world, btDbvtBroadphase& broadphase,
                  const std::vector<btCollisionObject*>& objects) {
    if (objects.empty()) return;
    std::unordered_set<const btCollisionObject*> leaving(objects.begin(), objects.end());
    std::unordered_set<const btBroadphaseProxy*> proxies;
    for (const btCollisionObject* o : objects)
        if (o->getBroadphaseHandle()) proxies.insert(o->getBroadphaseHandle());

    auto& bodies = world.getNonStaticRigidBodies();
    int kept = 0;
    // Compacts in place and keeps the order: A, B, C without B becomes A, C with kept at 2.
    for (int i = 0; i < bodies.size(); ++i)
        if (!leaving.count(bodies[i])) bodies[kept++] = bodies[i];
    bodies.resize(kept);

    btOverlappingPairCache* pairs = broadphase.m_paircache;
    PairsOf doomed(proxies);
    pairs->processAllOverlappingPairs(&doomed, world.getDispatcher());
    // Their pairs are gone: while each object leaves, the pair walks find nothing to do.
    btNullPairCache none;
    broadphase.m_paircache = &none;
    // The qualified call bypasses the dynamics world's override, which would search the body list
    // again for each body.
    for (btCollisionObject* o : objects) world.btCollisionWorld::removeCollisionObject(o);
    broadphase.m_paircache = pairs;
}

}  // namespace rut::detail
