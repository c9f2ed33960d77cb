// Ray casts against the world, layer masks and triggers as the game asks.
#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/SceneObject.h"

namespace rut {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Ray casts

namespace {

// Triangles count from either side (the normal reported faces the ray): Bullet's back-face test
// misjudges the flipped halves of a diamond-cut heightfield.
struct RayFilter {
    uint32_t mask;
    bool hitTriggers;

    // Coarse test on a whole object, run from needsCollision before its shape is looked at. An
    // object whose layer bits share even one with the mask gets through, so resolve must still
    // test the one collider that was hit: with mask 4, an object with layer bits 6 is accepted
    // here, yet a hit on its collider in layer 1 is dropped there.
    bool accepts(const btCollisionObject* o) const {
        const ObjectInfo i = infoOf(o);
        if (!i.ours || (i.trigger && !hitTriggers)) return false;
        return (i.layers & mask) != 0;
    }
    // Which collider a hit is on; null when its layer is masked out.
    ColliderState* resolve(const btCollisionWorld::LocalRayResult& r) const {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* s = stateOf(r.m_collisionObject, child);
        if (!s || !((mask >> s->layer) & 1u)) return nullptr;
        return s;
    }
};

// Keeps the nearest hit whose collider passes the filter, with hitState and the base class's
// fraction and normal taken from that same hit.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
    RayFilter f;
    ColliderState* hitState = nullptr;

    ClosestRay(const btVector3& from, const btVector3& to, RayFilter filter)
        : ClosestRayResultCallback(from, to), f(filter) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderState* s = f.resolve(r);
        // The unchanged fraction leaves the ray at its present length, so a masked collider does
        // not hide what lies behind it.
        if (!s) return m_closestHitFraction;
        hitState = s;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// Gathers hits without lowering m_closestHitFraction, so a near hit does not cut the ray short
// before farther ones. One collider may be listed more than once, for instance where the ray
// crosses several of its triangles.
struct AllRays : btCollisionWorld::RayResultCallback {
    struct Hit {
        btScalar fraction;
        btVector3 normal;
        ColliderState* state;
    };
    RayFilter f;
    std::vector<Hit> hits;

    explicit AllRays(RayFilter filter) : f(filter) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderState* s = f.resolve(r);
        if (!s) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        // A normal in the object's own frame is turned by its rotation only; a translation would
        // spoil a direction.
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({r.m_hitFraction, n, s});
        return m_closestHitFraction;
    }
};

// The fraction runs from 0 at from to 1 at to, so a 20 unit ray hit at 0.25 gives a distance of 5.
RaycastHit makeHit(const btVector3& from, const btVector3& to, btScalar fraction, const btVector3& normal,
                   const ColliderState& s) {
    RaycastHit h;
    h.point = toRut(from.lerp(to, fraction));
    h.normal = toRut(normal.normalized());
    h.distance = (to - from).length() * fraction;
    h.collider = Ref<Collider>(s.collider);
    h.rigidbody = Ref<Rigidbody>(s.body ? s.body->rb : nullptr);
    return h;
}

}  // namespace

bool PhysicsWorld::Impl::raycast(const btVector3& from, const btVector3& to, uint32_t mask, bool hitTriggers,
                                 RaycastHit& hit) {
    flush();
    ClosestRay cb(from, to, {mask, hitTriggers});
    world->rayTest(from, to, cb);
    // On a miss the caller's hit is left as it was.
    if (!cb.hasHit() || !cb.hitState) return false;
    hit = makeHit(from, to, cb.m_closestHitFraction, cb.m_hitNormalWorld, *cb.hitState);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::Impl::raycastAll(const btVector3& from, const btVector3& to,
                                                       uint32_t mask, bool hitTriggers) {
    flush();
    AllRays cb({mask, hitTriggers});
    world->rayTest(from, to, cb);
    // Bullet reports hits in the order it visits objects, so they are put nearest first here;
    // equal fractions come in no set order.
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const auto& x, const auto& y) { return x.fraction < y.fraction; });
    std::vector<RaycastHit> out;
    out.reserve(cb.hits.size());
    for (const auto& h : cb.hits) out.push_back(makeHit(from, to, h.fraction, h.normal, *h.state));
    return out;
}

}  // namespace rut
