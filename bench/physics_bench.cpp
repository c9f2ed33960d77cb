// A physics step of a few hundred props dropped onto hilly ground: our PhysicsWorld with scene
// objects against a bare Bullet world holding the same bodies, set up the same way (solver
// iterations, sleeping, friction), so the ratio is what our layer costs on top of Bullet: syncing
// transforms, our force and drag integration, writing poses back and the contact notices.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr int kProps = 300;
// Samples along one side, so 64 cells of 128 / 64 = 2 units each.
constexpr int kGrid = 65;
constexpr float kSize = 128;
constexpr float kHeightScale = 4;
constexpr float kStep = 0.02f;
// Props are dropped again this often, so the steps measured are mostly of moving bodies.
constexpr int kStepsPerDrop = 150;

struct Prop {
    bool box;
    rut::Vector3 size;  // full size of a box; x is a sphere's radius
    float mass;
    rut::Vector3 position;
    rut::Quaternion rotation;
};

struct Scenario {
    std::vector<float> heights;  // 0..1, times kHeightScale
    std::vector<Prop> props;

    Scenario() {
        // Row by row along z with x running fastest, so sample (x, z) is at z * 65 + x; both
        // worlds read the grid in this order. The waves add at most 0.45 to either side of 0.5,
        // which keeps each height within 0.05..0.95, or 0.2..3.8 once scaled by 4.
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x)
                heights.push_back(0.5f +
                                  0.25f * std::sin(static_cast<float>(x) * 0.3f) *
                                      std::cos(static_cast<float>(z) * 0.23f) +
                                  0.2f * std::sin(static_cast<float>(x + z) * 0.11f));
        // The seed is fixed, so the props do not vary from run to run. The unsigned product wraps
        // at 32 bits by design; the top 24 bits over 2^24 give a value from 0 up to but not
        // including 1, which a float holds exactly.
        uint32_t seed = 12345;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < kProps; ++i) {
            Prop p;
            // One prop in three is a sphere: 100 spheres and 200 boxes.
            p.box = i % 3 != 0;
            p.size = p.box ? rut::Vector3(0.5f + next(), 0.5f + next(), 0.5f + next())
                           : rut::Vector3(0.3f + 0.4f * next(), 0, 0);
            p.mass = 1 + 9 * next();
            // Twenty props a row in fifteen rows, 4 units apart: x runs from -38 to 38 and z from
            // -28 to 28, well inside ground that reaches 64 each way. The longest box diagonal
            // stays under 1.5 * sqrt(3) = 2.6, so neighbours do not start out touching.
            const float x = (static_cast<float>(i % 20) - 9.5f) * 4.0f,
                        z = (static_cast<float>(i / 20) - 7) * 4.0f;
            // Starts at 6 to 10, so even a box standing on its corner, 1.3 below its centre,
            // clears the highest ground at 3.8.
            p.position = {x, kHeightScale + 2 + 4 * next(), z};
            p.rotation = rut::Quaternion::euler(360 * next(), 360 * next(), 360 * next());
            props.push_back(p);
        }
    }
};

const Scenario& scenario() {
    // Built on the first call and shared from then on, so both worlds get identical ground and
    // props.
    static const Scenario s;
    return s;
}

btVector3 bt(const rut::Vector3& v) { return {v.x, v.y, v.z}; }

class OurWorld {
public:
    OurWorld() : world_(engine_.addSystem<rut::PhysicsWorld>()) {
        const Scenario& s = scenario();
        rut::SceneObject& land = rut::SceneObject::create("Land");
        // Moves the terrain's corner back by half its size, so the ground is centred on the origin
        // as Bullet's heightfield is in the bare world.
        land.transform().setPosition({-kSize / 2, 0, -kSize / 2});
        auto& t = land.addComponent<rut::TerrainCollider>();
        t.setHeights(s.heights, kGrid, kGrid);
        t.setSize({kSize, kSize});
        t.setHeightScale(kHeightScale);
        for (const Prop& p : s.props) {
            rut::SceneObject& o = rut::SceneObject::create("Prop");
            if (p.box)
                o.addComponent<rut::BoxCollider>().setSize(p.size);
            else
                o.addComponent<rut::SphereCollider>().setRadius(p.size.x);
            auto& rb = o.addComponent<rut::Rigidbody>();
            rb.setMass(p.mass);
            // The bare bodies keep Bullet's default of no damping, so spin must not be slowed here
            // either.
            rb.setAngularDrag(0);
            bodies_.push_back(&rb);
        }
        drop();
    }
    // Puts each prop back at its starting pose, at rest. The wake-up matters because a settled
    // prop may have fallen asleep, and it has to fall again.
    void drop() {
        const Scenario& s = scenario();
        for (size_t i = 0; i < bodies_.size(); ++i) {
            bodies_[i]->setPosition(s.props[i].position);
            bodies_[i]->setRotation(s.props[i].rotation);
            bodies_[i]->setVelocity(rut::Vector3::zero());
            bodies_[i]->setAngularVelocity(rut::Vector3::zero());
            bodies_[i]->wakeUp();
        }
    }
    void step() { world_.physicsStep(kStep); }

private:
    // Declared before world_, whose initialiser calls addSystem on it.
    rut::Engine engine_;
    rut::PhysicsWorld& world_;
    std::vector<rut::Rigidbody*> bodies_;
};

class BareWorld {
public:
    BareWorld() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        const Scenario& s = scenario();
        world_.setGravity(btVector3(0, -9.81f, 0));
        world_.getSolverInfo().m_numIterations = 30;
        world_.setForceUpdateAllAabbs(false);
        // Filled completely before the shape is made: Bullet keeps the pointer to these heights
        // and does not copy them, so the vector must not grow afterwards.
        for (float h : s.heights) heights_.push_back(h * kHeightScale);
        terrain_ = std::make_unique<btHeightfieldTerrainShape>(kGrid, kGrid, heights_.data(), 0.0f,
                                                               kHeightScale, 1, false);
        terrain_->setLocalScaling(btVector3(kSize / (kGrid - 1), 1, kSize / (kGrid - 1)));
        terrain_->buildAccelerator();
        ground_ = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(0, nullptr, terrain_.get()));
        // Bullet centres a heightfield between its lowest and highest height, here 0 and 4, so
        // raising it by 2 puts height 0 back at y = 0. The pose is set before the body is added,
        // since a static body's broadphase box is not refreshed by the step with forced updates
        // off.
        ground_->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), btVector3(0, kHeightScale / 2, 0)));
        ground_->setFriction(0.6f);
        world_.addRigidBody(ground_.get());
        for (const Prop& p : s.props) {
            std::unique_ptr<btCollisionShape> shape;
            if (p.box) {
                const btVector3 half = bt(p.size) * 0.5f;
                auto box = std::make_unique<btBoxShape>(half);
                // The margin shrinks only for a box with a half side under 0.2. The smallest here
                // is 0.25, giving 0.05, so the cap of 0.04 holds.
                box->setMargin(std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()})));
                shape = std::move(box);
            } else {
                shape = std::make_unique<btSphereShape>(p.size.x);
            }
            btVector3 inertia;
            // Without an inertia Bullet would treat the body as unable to turn.
            shape->calculateLocalInertia(p.mass, inertia);
            auto body = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(p.mass, nullptr, shape.get(), inertia));
            body->setFriction(0.6f);
            // Lower than Bullet's defaults of 0.8 and 1.0, so props must be nearly still before
            // they sleep.
            body->setSleepingThresholds(0.1f, 0.1f);
            world_.addRigidBody(body.get());
            shapes_.push_back(std::move(shape));
            bodies_.push_back(std::move(body));
        }
        drop();
    }
    // Members are destroyed in reverse order, bodies before the world, so the world must let go of
    // them first or its destructor would walk freed bodies.
    ~BareWorld() {
        for (auto& b : bodies_) world_.removeRigidBody(b.get());
        world_.removeRigidBody(ground_.get());
    }
    void drop() {
        const Scenario& s = scenario();
        for (size_t i = 0; i < bodies_.size(); ++i) {
            const rut::Quaternion& q = s.props[i].rotation;
            const btTransform t(btQuaternion(q.x, q.y, q.z, q.w), bt(s.props[i].position));
            bodies_[i]->setWorldTransform(t);
            // With continuous collision on, Bullet's default, the box update below covers this
            // pose too; a stale one would stretch the box from where the prop lay to where it
            // starts.
            bodies_[i]->setInterpolationWorldTransform(t);
            bodies_[i]->setLinearVelocity(btVector3(0, 0, 0));
            bodies_[i]->setAngularVelocity(btVector3(0, 0, 0));
            bodies_[i]->activate(true);
            world_.updateSingleAabb(bodies_[i].get());
        }
    }
    // Zero substeps makes Bullet take exactly one step of kStep, with no time carried over or
    // interpolated.
    void step() { world_.stepSimulation(kStep, 0); }

private:
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    // Declared before the shape that points into it, so it is destroyed after it.
    std::vector<float> heights_;
    std::unique_ptr<btHeightfieldTerrainShape> terrain_;
    std::unique_ptr<btRigidBody> ground_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

template <class World>
void stepWorld(benchmark::State& state) {
    World w;
    int64_t n = 0;
    for (auto _ : state) {
        // The constructor has already dropped the props, so the first fresh drop comes before step
        // 150. Its cost is kept out of the timing.
        if (++n % kStepsPerDrop == 0) {
            state.PauseTiming();
            w.drop();
            state.ResumeTiming();
        }
        w.step();
    }
    // Counts one item per prop and step, so the rate reads as props stepped per second.
    state.SetItemsProcessed(state.iterations() * kProps);
}

void BM_PhysicsWorldStep(benchmark::State& state) { stepWorld<OurWorld>(state); }
void BM_BareBulletStep(benchmark::State& state) { stepWorld<BareWorld>(state); }

// Both side by side, stepping the same drop in turn (alternating which goes first), so clock drift
// hits both alike; the ratio counter is our step's time over the bare one's.
void BM_PhysicsWorldOverBareRatio(benchmark::State& state) {
    OurWorld ours;
    BareWorld bare;
    using Clock = std::chrono::steady_clock;
    Clock::duration ourTime{}, bareTime{};
    int64_t n = 0;
    for (auto _ : state) {
        if (++n % kStepsPerDrop == 0) {
            ours.drop();
            bare.drop();
        }
        // Only the step lies between the clock reads, so drops stay out of both totals, though not
        // out of the benchmark's own time.
        const auto timed = [](auto& world, Clock::duration& total) {
            const auto start = Clock::now();
            world.step();
            total += Clock::now() - start;
        };
        // Odd rounds step ours first and even rounds the bare world, so neither gains steadily
        // from what the other left in the caches.
        if (n % 2) {
            timed(ours, ourTime);
            timed(bare, bareTime);
        } else {
            timed(bare, bareTime);
            timed(ours, ourTime);
        }
    }
    const auto perStepUs = [&](Clock::duration d) {
        // Each round steps each world once, so n is the step count for both.
        return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(n);
    };
    state.counters["ours_us"] = perStepUs(ourTime);
    state.counters["bare_us"] = perStepUs(bareTime);
    state.counters["ratio"] =
        bareTime.count() ? static_cast<double>(ourTime.count()) / bareTime.count() : 0.0;
}

BENCHMARK(BM_PhysicsWorldStep);
BENCHMARK(BM_BareBulletStep);
BENCHMARK(BM_PhysicsWorldOverBareRatio);

}  // namespace
