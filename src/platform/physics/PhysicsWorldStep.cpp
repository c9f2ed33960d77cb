// One physics step: our state into Bullet and back, then the contact and trigger notices.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/SceneObject.h"

namespace rut {

using namespace detail;

namespace {

// Velocity of the point p on a body as it was before the solver ran, since after the step Bullet's
// own figures already include the bounce. integrate stores those values; a kinematic body, which
// integrate passes over, is asked directly, and a collider with no body counts as still. The spin
// adds w x r: a spin of (0, 0, 2) at an offset of (1, 0, 0) adds (0, 2, 0).
btVector3 velocityAt(const BodyState* b, const btVector3& p) {
    if (!b || !b->body) return {0, 0, 0};
    if (b->body->isKinematicObject())
        return b->body->getVelocityInLocalPoint(p - b->body->getCenterOfMassPosition());
    return b->preVelocity + b->preAngular.cross(p - b->preCenter);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::Impl::syncBody(BodyState& b) {
    if (!b.inWorld) return;
    const Transform& t = b.rb->transform();
    const uint64_t s = t.hierarchyChangeStamp();
    if (s != b.stamp) {
        b.stamp = s;
        // Scale is built into the shapes, so a pose cannot carry it: the body is marked for
        // rebuilding and its triggers for attaching again, and nothing is moved here.
        if (t.lossyScale() != b.builtScale) {
            markRebuild(b);
            for (ColliderState* c : b.triggers) markAttach(*c);
            return;
        }
        const btTransform pose = poseOf(t) * b.localFrame;
        // For a kinematic body only the world transform is set. Bullet works out its velocity from
        // the gap between the interpolation transform and the world transform, so writing both
        // would turn the move into a jump with no velocity.
        if (b.body->isKinematicObject()) {
            // Moving a kinematic body's transform moves it through the world, with velocity.
            if (!b.moveTarget) b.body->setWorldTransform(pose);
            b.body->activate(true);
        } else {
            b.body->setWorldTransform(pose);
            b.body->setInterpolationWorldTransform(pose);
            b.body->activate();
            world->updateSingleAabb(b.body.get());
        }
    }
    // A target from movePosition or moveRotation is applied last and so wins over a Transform
    // change made in the same step. It is an object pose; localFrame turns it into the pose of the
    // Bullet body.
    if (b.moveTarget && b.body->isKinematicObject()) {
        b.body->setWorldTransform(*b.moveTarget * b.localFrame);
        b.body->activate(true);
    }
}

void PhysicsWorld::Impl::syncCollider(ColliderState& c) {
    if (c.attachDirty || !c.data.shape) return;
    const int layer = c.collider->object().layer();
    if (layer != c.layer) {
        c.layer = layer;
        c.collidesWith = matrix[static_cast<size_t>(layer)];
        if (c.body && !c.trigger) {
            updateBodyLayers(*c.body);
            if (c.body->inWorld) refreshProxy(*c.body->body);
        }
        if (c.objectInWorld) refreshProxy(*c.object);
    }
    if (c.body) {
        // A collider that moved relative to its body is dealt with by kind: one that is detached
        // or has a new owner is attached again, a trigger just gets a new offset, and a solid one
        // makes the body rebuild, as its pose is part of the body's shape.
        const uint64_t s = pathStamp(c);
        if (s != c.stamp) {
            c.stamp = s;
            if (s == kDetached || ownerOf(c) != c.body)
                markAttach(c);
            else if (c.trigger)
                c.localPose = poseOf(c.body->rb->transform()).inverse() * shapePose(c);
            else
                markRebuild(*c.body);
        }
        // Triggers are carried along by hand: the object is placed at the body's pose times
        // localPose and copies the body's awake or asleep state, so a trigger on a resting body
        // does not keep its hierarchy from going quiet.
        if (c.trigger && c.objectInWorld && c.body->body) {
            const btTransform pose = bodyObjectPose(*c.body) * c.localPose;
            c.object->setWorldTransform(pose);
            c.object->setInterpolationWorldTransform(pose);
            if (c.body->body->isActive()) {
                c.object->forceActivationState(ACTIVE_TAG);
            } else if (c.object->isActive()) {
                // Its last move still reaches the broadphase: asleep, its bounds stay put.
                world->updateSingleAabb(c.object.get());
                c.object->forceActivationState(ISLAND_SLEEPING);
            }
        }
    } else if (c.objectInWorld) {
        const uint64_t s = c.collider->transform().hierarchyChangeStamp();
        if (s != c.stamp) {
            c.stamp = s;
            if (ownerOf(c) || c.collider->transform().lossyScale() != c.builtScale) {
                markAttach(c);
            } else {
                const btTransform pose = shapePose(c);
                c.object->setWorldTransform(pose);
                c.object->setInterpolationWorldTransform(pose);
                world->updateSingleAabb(c.object.get());
            }
        }
    }
}

// Bodies and colliders by the root of their hierarchy, in the order of the world's lists.
void PhysicsWorld::Impl::regroup() {
    groups.clear();
    // Maps a root to its index, not its address, because push_back may move the groups. For the
    // same reason the reference groupOf returns holds only until the next call.
    std::unordered_map<const Transform*, size_t> index;
    const auto groupOf = [&](Transform& t) -> Group& {
        Transform* root = t.root();
        auto [it, fresh] = index.emplace(root, groups.size());
        if (fresh) groups.push_back({root, Ref<SceneObject>(&root->object())});
        return groups[it->second];
    };
    for (auto& b : bodies) {
        Group& g = groupOf(b->rb->transform());
        b->group = static_cast<size_t>(&g - groups.data());
        g.bodies.push_back(b.get());
    }
    for (auto& c : colliders) groupOf(c->collider->transform()).colliders.push_back(c.get());
    groupsDirty = false;
}

// A hierarchy that stood still since the last step, with everything in it asleep, is passed over.
void PhysicsWorld::Impl::sync() {
    // Pending work goes in first so the loop sees settled bodies and colliders; the flush at the
    // end carries out the rebuilds and attachments the loop itself marks, before Bullet steps.
    flush();
    if (groupsDirty) regroup();
    for (Group& g : groups) {
        const bool rootAlive = static_cast<bool>(g.rootObject);
        // root is a raw pointer, so rootObject is tested before it is followed.
        g.skipped = rootAlive && g.quiet && g.root->treeChangeStamp() == g.seen;
        if (g.skipped) continue;
        for (BodyState* b : g.bodies) syncBody(*b);
        for (ColliderState* c : g.colliders) syncCollider(*c);
        if (!rootAlive) {
            groupsDirty = true;
            continue;
        }
        g.seen = g.root->treeChangeStamp();
        bool quiet = true;
        for (BodyState* b : g.bodies) {
            if (b->rb->transform().root() != g.root) groupsDirty = true;
            if (b->inWorld && (b->body->isActive() || b->moveTarget)) quiet = false;
        }
        for (ColliderState* c : g.colliders) {
            if (c->collider->transform().root() != g.root) groupsDirty = true;
            if (c->attachDirty || (c->objectInWorld && c->object->isActive())) quiet = false;
        }
        g.quiet = quiet;
    }
    flush();
}

void PhysicsWorld::Impl::integrate(float dt) {
    // Forces and gravity go into the velocity first, then the drag, then Bullet solves contacts and
    // joints and moves the bodies: so even a huge drag leaves nothing for gravity to move a body by.
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        // A hierarchy the sync passed over has no forces (they stir it) and nothing awake in it.
        if (b.group < groups.size() && groups[b.group].skipped) continue;
        // Taken and cleared before the checks below, so forces on a body that is out of the world,
        // kinematic or asleep are dropped instead of piling up for a later step.
        const btVector3 force = b.force, torque = b.torque;
        b.force = b.torque = btVector3(0, 0, 0);
        if (!b.inWorld) continue;
        btRigidBody& body = *b.body;
        // writeBack reads this to store the last pose of a body that falls asleep during this
        // step.
        b.wasActive = body.isActive();
        if (body.isKinematicObject() || !b.wasActive) continue;
        const Rigidbody& rb = *b.rb;
        btVector3 v = body.getLinearVelocity();
        btVector3 w = body.getAngularVelocity();
        const btVector3 lf = body.getLinearFactor(), af = body.getAngularFactor();
        if (rb.useGravity_) v += gravity * dt * lf;
        v += force * (body.getInvMass() * dt) * lf;
        w += (body.getInvInertiaTensorWorld() * torque) * dt * af;
        // Dividing by 1 + dt * drag slows without reversing: with dt 0.02 and drag 5 the velocity
        // is divided by 1.1, and with a vast drag it nears zero.
        v *= 1.0f / (1.0f + dt * atLeast(rb.drag_, 0));
        w *= 1.0f / (1.0f + dt * atLeast(rb.angularDrag_, 0));
        const btScalar w2 = w.length2();
        const btScalar maxW = atLeast(rb.maxAngularVelocity_, 0);
        // Shortens the spin to the limit and keeps its axis: with a limit of 7, a spin of 14 is
        // halved. A body not spinning fails the test even with a limit of 0, so there is no
        // division by zero.
        if (w2 > maxW * maxW) w *= maxW / std::sqrt(w2);
        body.setLinearVelocity(v);
        body.setAngularVelocity(w);
        b.preVelocity = v;
        b.preAngular = w;
        b.preCenter = body.getCenterOfMassPosition();
    }
}

void PhysicsWorld::Impl::writeBack() {
    // Shallower bodies are written first, because a parent's write carries its children along and
    // each child must then put its own world pose back on top.
    if (orderDirty) {
        writeOrder.clear();
        for (auto& b : bodies) writeOrder.push_back(b.get());
        std::stable_sort(writeOrder.begin(), writeOrder.end(),
                         [](const BodyState* x, const BodyState* y) { return x->depth < y->depth; });
        orderDirty = false;
    }
    for (BodyState* b : writeOrder) {
        if (!b->inWorld) continue;
        // Nothing wakes a sleeping kinematic body but a move, and a move stirs its hierarchy.
        if (b->kinematic && !b->moveTarget && b->group < groups.size() && groups[b->group].skipped) continue;
        if (b->body->isKinematicObject()) {
            if (b->moveTarget) {
                b->rb->transform().setPositionAndRotation(toRut(b->moveTarget->getOrigin()),
                                                          toRut(b->moveTarget->getRotation()));
                b->moveTarget.reset();
                if (b->group < groups.size()) groups[b->group].written = true;
            }
            continue;
        }
        // Asleep before and after means the pose did not change. A nested body is written all the
        // same, since a write to a body above it would have dragged it along.
        if (!b->wasActive && !b->body->isActive() && !b->nested) continue;
        const btTransform pose = bodyObjectPose(*b);
        b->rb->transform().setPositionAndRotation(toRut(pose.getOrigin()), toRut(pose.getRotation()));
        if (b->group < groups.size()) groups[b->group].written = true;
    }
    // After all writes: a parent's write changes its children's stamps too. Only hierarchies
    // written to have moved since the sync.
    for (Group& g : groups) {
        if (!g.written) continue;
        g.written = false;
        // Without this syncBody would take the write-back for a move by the game, and set and wake
        // the body at the next step.
        for (BodyState* b : g.bodies) b->stamp = b->rb->transform().hierarchyChangeStamp();
    }
}

void PhysicsWorld::Impl::step(float dt) {
    sync();
    integrate(dt);
    // With 0 substeps Bullet advances by exactly dt in one go rather than in fixed slices.
    world->stepSimulation(dt, 0);
    writeBack();
    // A step taken from inside a callback moves the bodies but gives no notices: the outer
    // dispatch still holds pointers into the pair lists that collecting would refill.
    if (dispatching) return;
    collectContacts();
    dispatchContacts();
}

// ---------------------------------------------------------------------------------------------
// Contacts and triggers

void PhysicsWorld::Impl::addManifoldPoints(const btPersistentManifold& m, bool asleep,
                                           std::vector<RawPoint>& out) const {
    const int np = m.getNumContacts();
    const btCollisionObject* o0 = m.getBody0();
    const btCollisionObject* o1 = m.getBody1();
    const bool trigger = ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                          btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    // Triggers count only from touching or overlap, solid pairs from contactOffset apart: with an
    // offset of 0.01, a gap of 0.005 is a contact but not a trigger touch.
    const btScalar reach = trigger ? 0 : contactOffset;
    for (int k = 0; k < np; ++k) {
        const btManifoldPoint& pt = m.getContactPoint(k);
        if (pt.getDistance() > reach) continue;
        ColliderState* s0 = stateOf(o0, pt.m_index0);
        ColliderState* s1 = stateOf(o1, pt.m_index1);
        if (!s0 || !s1 || s0 == s1) continue;
        RawPoint r;
        r.trigger = trigger;
        r.asleep = asleep;
        r.point.point = toRut((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        r.point.separation = pt.getDistance();
        r.point.impulse = pt.getAppliedImpulse();
        // Bullet's normal points from body 1 toward body 0.
        Vector3 normal = toRut(pt.m_normalWorldOnB);
        // Ordering by id gives a pair the same key whichever way round Bullet holds it. The normal
        // flips along with the swap, so it points from b toward a in both cases.
        if (s0->collider->id() > s1->collider->id()) {
            std::swap(s0, s1);
            normal = -normal;
        }
        r.point.normal = normal;
        r.sa = s0;
        r.sb = s1;
        r.a = s0->collider->id();
        r.b = s1->collider->id();
        out.push_back(r);
    }
}

void PhysicsWorld::Impl::buildPairs(std::vector<RawPoint>& raws, std::vector<Pair>& out,
                                    std::vector<ContactPoint>& store) const {
    // Sorting brings a pair's points side by side, even from several manifolds, so the loop cuts
    // one pair from each run. Keys (1,2), (1,2), (1,5) give two pairs: firstPoint 0 with 2 points
    // and firstPoint 2 with 1. The pairs come out sorted too, which the merges in dispatchContacts
    // depend on.
    std::stable_sort(raws.begin(), raws.end(),
                     [](const RawPoint& x, const RawPoint& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    out.clear();
    store.clear();
    for (size_t i = 0; i < raws.size();) {
        const RawPoint& first = raws[i];
        Pair p;
        p.a = first.a;
        p.b = first.b;
        p.ca = Ref<Collider>(first.sa->collider);
        p.cb = Ref<Collider>(first.sb->collider);
        p.trigger = first.trigger;
        p.asleep = true;
        p.points = &store;
        p.firstPoint = store.size();
        btVector3 centre(0, 0, 0);
        size_t k = i;
        for (; k < raws.size() && raws[k].a == p.a && raws[k].b == p.b; ++k) {
            const RawPoint& r = raws[k];
            store.push_back(r.point);
            p.asleep = p.asleep && r.asleep;
            p.impulseOnA += r.point.normal * r.point.impulse;
            centre += toBt(r.point.point);
        }
        p.pointCount = k - i;
        centre /= static_cast<btScalar>(p.pointCount);
        // The motion of b as seen from a, at the mean of the contact points. pointCount is at
        // least 1, since the run starts with first itself.
        p.relativeVelocity = toRut(velocityAt(first.sb->body, centre) - velocityAt(first.sa->body, centre));
        out.push_back(std::move(p));
        i = k;
    }
}

// Pairs whose objects both sleep are not touched by Bullet's narrow phase, so what their manifolds
// held last step they hold now: those are read again only when the set of sleeping manifolds
// changes. A collider pair's manifolds all join the same two objects, so a pair is either awake or
// asleep, never both, and while the sleeping set stands the notices come from the awake pairs alone.
void PhysicsWorld::Impl::collectContacts() {
    rawPoints.clear();
    const int n = dispatcher->getNumManifolds();
    // The sleeping set is told by its size and an order-free sum of its members' hashes: Bullet
    // moves manifolds about in its list as others come and go.
    const auto mix = [](uint64_t x) {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    };
    uint64_t signature = 0;
    size_t asleepCount = 0;
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!o0->isActive() && !o1->isActive()) {
            ++asleepCount;
            signature += mix(reinterpret_cast<uintptr_t>(m) ^
                             mix(reinterpret_cast<uintptr_t>(o0) ^
                                 mix(reinterpret_cast<uintptr_t>(o1) ^ static_cast<uint64_t>(np))));
            continue;
        }
        addManifoldPoints(*m, false, rawPoints);
    }
    buildPairs(rawPoints, pairs, points);
    sleepPairsChanged = memoStale || signature != sleepSignature || asleepCount != sleepCount;
    memoStale = false;
    if (!sleepPairsChanged) return;
    sleepSignature = signature;
    sleepCount = asleepCount;
    sleepRaw.clear();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() > 0 && !m->getBody0()->isActive() && !m->getBody1()->isActive())
            addManifoldPoints(*m, true, sleepRaw);
    }
    previousSleepPairs.swap(sleepPairs);
    buildPairs(sleepRaw, sleepPairs, sleepPoints);
}

void PhysicsWorld::Impl::dispatchContacts() {
    // The values are used as numbers in deliver: they shift the hook bit, index the name tables
    // and pick the callback, so the order must stay.
    enum Phase { Begin, Stay, End };
    struct Event {
        Phase phase;
        const Pair* pair;
    };
    const auto before = [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
    // While the sleeping pairs stand they give no notice; otherwise every pair, both kinds merged.
    const std::vector<Pair>* now = &pairs;
    const std::vector<Pair>* was = &previousPairs;
    // Awake and asleep lists are merged so a pair that dozes off or wakes is found on both sides
    // and is not taken for an end or a new beginning.
    if (sleepPairsChanged) {
        mergedNow.clear();
        std::merge(pairs.begin(), pairs.end(), sleepPairs.begin(), sleepPairs.end(),
                   std::back_inserter(mergedNow), before);
        mergedWas.clear();
        std::merge(previousPairs.begin(), previousPairs.end(), previousSleepPairs.begin(),
                   previousSleepPairs.end(), std::back_inserter(mergedWas), before);
        now = &mergedNow;
        was = &mergedWas;
    }
    std::vector<Event> events;
    size_t i = 0, k = 0;
    // Walks both sorted lists in step. With now holding 1-2 and 3-4, all awake, and was holding
    // 1-2 and 2-5, it yields Stay for 1-2, End for 2-5 and Begin for 3-4.
    while (i < now->size() || k < was->size()) {
        if (k == was->size() || (i < now->size() && before((*now)[i], (*was)[k]))) {
            events.push_back({Begin, &(*now)[i++]});
        } else if (i == now->size() || before((*was)[k], (*now)[i])) {
            events.push_back({End, &(*was)[k++]});
        } else {
            if (!(*now)[i].asleep) events.push_back({Stay, &(*now)[i]});
            ++i;
            ++k;
        }
    }
    // Callbacks may destroy anything; from here on only Refs are trusted.
    dispatching = true;
    for (const Event& e : events) {
        deliver(e.pair->ca, e.pair->cb, e.pair, true, e.phase);
        deliver(e.pair->cb, e.pair->ca, e.pair, false, e.phase);
    }
    dispatching = false;
    previousPairs.swap(pairs);
    pairs.clear();
    if (sleepPairsChanged) {
        previousSleepPairs.clear();
        mergedNow.clear();
        mergedWas.clear();
    }
}

void PhysicsWorld::Impl::deliver(const Ref<Collider>& self, const Ref<Collider>& other, const Pair* pair,
                                 bool selfIsA, int phase) {
    if (!self || !other) return;
    Collider& s = *self;
    Ref<SceneObject> targets[2] = {Ref<SceneObject>(&s.object()), {}};
    // The body's object hears too, unless it is the collider's own object, which would then be
    // told twice.
    if (Rigidbody* rb = s.attachedRigidbody(); rb && &rb->object() != &s.object())
        targets[1] = Ref<SceneObject>(&rb->object());

    // Only components whose type has the hook hear of it; the notice is made once one does.
    const uint32_t bit = (pair->trigger ? detail::kTriggerEnterHook : detail::kContactBeginHook) << phase;
    bool made = false;
    Contact& contact = deliveryContact;
    const auto make = [&] {
        made = true;
        contact.points.clear();
        contact.relativeVelocity = contact.impulse = Vector3::zero();
        if (pair->trigger) return;
        contact.thisCollider = self;
        contact.collider = other;
        contact.rigidbody = Ref<Rigidbody>(other->attachedRigidbody());
        // Ended pairs come from the last step's lists, whose point ranges refer to stores refilled
        // since then, so neither points nor sums are passed on.
        if (phase == 2) return;
        // The pair is kept from a's side: an impulse of (0, 3, 0) on a reaches b as (0, -3, 0).
        const float sign = selfIsA ? 1.0f : -1.0f;
        const std::vector<ContactPoint>& store = *pair->points;
        contact.points.assign(
            store.begin() + static_cast<std::ptrdiff_t>(pair->firstPoint),
            store.begin() + static_cast<std::ptrdiff_t>(pair->firstPoint + pair->pointCount));
        for (ContactPoint& p : contact.points) p.normal = p.normal * sign;
        contact.relativeVelocity = pair->relativeVelocity * sign;
        contact.impulse = pair->impulseOnA * sign;
    };
    static constexpr const char* kContactHooks[] = {"onContactBegin", "onContactStay", "onContactEnd"};
    static constexpr const char* kTriggerHooks[] = {"onTriggerEnter", "onTriggerStay", "onTriggerExit"};
    const char* hook = pair->trigger ? kTriggerHooks[phase] : kContactHooks[phase];
    for (const Ref<SceneObject>& target : targets) {
        if (!target || !target->activeInHierarchy()) continue;
        // The matching components are copied to a list before their callbacks run, since a
        // callback may add or remove some. The scratch vector is borrowed and returned to save
        // allocations.
        auto comps = std::move(deliveryScratch);
        comps.clear();
        for (const auto& c : target->components())
            if (c->handles(bit)) comps.emplace_back(c.get());
        if (!comps.empty() && !made) make();
        for (const Ref<Component>& ref : comps) {
            // Checked before each call, as the one before may have destroyed or disabled this
            // component, or destroyed the other collider.
            if (!ref || !ref->isActiveAndEnabled() || !other) continue;
            Component& c = *ref;
            Engine::safeCall(c, hook, [&] {
                if (pair->trigger) {
                    Collider& o = *other;
                    if (phase == 0)
                        c.onTriggerEnter(o);
                    else if (phase == 1)
                        c.onTriggerStay(o);
                    else
                        c.onTriggerExit(o);
                } else if (phase == 0) {
                    c.onContactBegin(contact);
                } else if (phase == 1) {
                    c.onContactStay(contact);
                } else {
                    c.onContactEnd(contact);
                }
            });
        }
        comps.clear();
        deliveryScratch = std::move(comps);
    }
}

}  // namespace rut
