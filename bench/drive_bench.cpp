// The truck in play: one game frame against the physics world's step alone on the same scene and
// against bare Bullet holding the same bodies, joints and ground, a 60 s drive as a multiple of
// real time, and the rig's tuning figures.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "GameBench.h"
#include "app/Autopilot.h"
#include "game/Level.h"
#include "platform/core/Mathf.h"
#include "platform/physics/PhysicsInternal.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/MonsterTruckController.h"

namespace {

using bench::Game;
using clk = std::chrono::steady_clock;

double seconds(clk::time_point a) { return std::chrono::duration<double>(clk::now() - a).count(); }

// One 60 fps frame of the whole game against the world's step alone, per physics step: three
// frames (0.05 s) make two or three steps of 0.02 s, 2.5 on average. With no loose boxes the
// figure is the game's own cost over its physics; with 300 it is mostly physics.
void BM_GameStepOverPhysicsStep(benchmark::State& state) {
    Game g(static_cast<int>(state.range(0)));
    double game = 0, world = 0;
    long rounds = 0;
    for (auto _ : state) {
        auto t0 = clk::now();
        g.frames(3);
        game += seconds(t0);
        auto t1 = clk::now();
        g.physics->physicsStep(0.02f);
        g.physics->physicsStep(0.02f);
        world += seconds(t1) * 1.25;  // 2 steps measured, 2.5 steps a 3-frame round on average
        ++rounds;
    }
    state.counters["game_us_per_round"] = game * 1e6 / static_cast<double>(rounds);
    state.counters["world_us_per_round"] = world * 1e6 / static_cast<double>(rounds);
    state.counters["ratio"] = world > 0 ? game / world : 0;
}
BENCHMARK(BM_GameStepOverPhysicsStep)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

// Bullet alone with the bodies, joints and ground of a game's physics world as they stand: the
// same shapes, masses, inertia, poses, velocities and friction, the joints as Bullet's own six-axis
// spring joints with its limits, springs and motors in place of our rows, gravity in Bullet rather
// than in our integration, and none of the game: no sync, no drag, no contact notices, no hooks.
// Triggers are left out, kinematic bodies stand still, and moving bodies never collide with each
// other (the truck's parts do not, and Level 1 has no other). No body sleeps, so the truck's cost
// stays a driving one.
struct BareTruck {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    btRigidBody* chassis = nullptr;

    explicit BareTruck(rut::PhysicsWorld& from) {
        btDiscreteDynamicsWorld& src = *from.impl().world;
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo() = src.getSolverInfo();
        std::map<const btCollisionObject*, btRigidBody*> clones;
        constexpr int kMoving = 2, kStill = 1;
        for (int i = 0; i < src.getNumCollisionObjects(); ++i) {
            btCollisionObject* o = src.getCollisionObjectArray()[i];
            if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) continue;
            btRigidBody* rb = btRigidBody::upcast(o);
            if (rb && rb->getInvMass() > 0) {
                states.push_back(std::make_unique<btDefaultMotionState>(rb->getCenterOfMassTransform()));
                const btVector3 inv = rb->getInvInertiaDiagLocal();
                const btVector3 inertia(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0,
                                        inv.z() > 0 ? 1 / inv.z() : 0);
                btRigidBody::btRigidBodyConstructionInfo info(1 / rb->getInvMass(), states.back().get(),
                                                              rb->getCollisionShape(), inertia);
                info.m_friction = rb->getFriction();
                info.m_rollingFriction = rb->getRollingFriction();
                info.m_restitution = rb->getRestitution();
                auto body = std::make_unique<btRigidBody>(info);
                body->setLinearVelocity(rb->getLinearVelocity());
                body->setAngularVelocity(rb->getAngularVelocity());
                body->setActivationState(DISABLE_DEACTIVATION);
                if (rb->getCcdMotionThreshold() > 0) {
                    body->setCcdMotionThreshold(rb->getCcdMotionThreshold());
                    body->setCcdSweptSphereRadius(rb->getCcdSweptSphereRadius());
                }
                world.addRigidBody(body.get(), kMoving, kStill);
                clones[o] = body.get();
                if (!chassis || 1 / rb->getInvMass() > 1 / chassis->getInvMass()) chassis = body.get();
                objects.push_back(std::move(body));
            } else {
                auto still = std::make_unique<btCollisionObject>();
                still->setCollisionShape(o->getCollisionShape());
                still->setWorldTransform(o->getWorldTransform());
                still->setFriction(o->getFriction());
                still->setRollingFriction(o->getRollingFriction());
                still->setRestitution(o->getRestitution());
                world.addCollisionObject(still.get(), kStill, kMoving);
                objects.push_back(std::move(still));
            }
        }
        for (int i = 0; i < src.getNumConstraints(); ++i) {
            auto* d = dynamic_cast<rut::detail::DriveConstraint*>(src.getConstraint(i));
            if (!d) continue;
            const auto clone = [&](btRigidBody& b) -> btRigidBody& {
                auto it = clones.find(&b);
                return it == clones.end() ? btTypedConstraint::getFixedBody() : *it->second;
            };
            auto j = std::make_unique<btGeneric6DofSpring2Constraint>(
                clone(d->getRigidBodyA()), clone(d->getRigidBodyB()), d->getFrameOffsetA(),
                d->getFrameOffsetB(), RO_XYZ);
            btVector3 lo, hi;
            d->getLinearLowerLimit(lo);
            d->getLinearUpperLimit(hi);
            btVector3 alo, ahi;
            d->getAngularLowerLimit(alo);
            d->getAngularUpperLimit(ahi);
            for (int axis = 0; axis < 4; ++axis) {
                const auto& l = d->limits[static_cast<size_t>(axis)];
                if (!l.enabled) continue;
                (axis < 3 ? lo[axis] : alo[0]) = l.lo;
                (axis < 3 ? hi[axis] : ahi[0]) = l.hi;
            }
            j->setLinearLowerLimit(lo);
            j->setLinearUpperLimit(hi);
            j->setAngularLowerLimit(alo);
            j->setAngularUpperLimit(ahi);
            for (int axis = 0; axis < 4; ++axis) {
                const auto& dr = d->drives[static_cast<size_t>(axis)];
                if (!dr.enabled) continue;
                j->enableSpring(axis, true);
                j->setStiffness(axis, dr.spring);
                j->setDamping(axis, dr.damper);
                j->setEquilibriumPoint(axis, dr.target);
            }
            if (d->motor.enabled) {
                j->enableMotor(3, true);
                // Bullet's angular motor turns A against B, ours B against A.
                j->setTargetVelocity(3, -d->motor.targetVelocity);
                j->setMaxMotorForce(3, d->motor.maxForce);
            }
            j->setOverrideNumSolverIterations(d->getOverrideNumSolverIterations());
            world.addConstraint(j.get(), true);
            joints.push_back(std::move(j));
        }
    }
    ~BareTruck() {
        for (auto& j : joints) world.removeConstraint(j.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    BareTruck(const BareTruck&) = delete;
    BareTruck& operator=(const BareTruck&) = delete;
};

// The truck driving Level 1 (the wheel held, full gas) for 20 s of game, short of the finish: a
// game frame, per physics step, against a bare Bullet step of the same bodies, joints and ground.
// `bare_speed` is the bare truck's speed at the end, so a reader sees it drove rather than fell or stood.
void BM_GameStepOverBareBulletTruck(benchmark::State& state) {
    Game g(0);
    BareTruck bare(*g.physics);
    double game = 0, raw = 0;
    long rounds = 0;
    for (auto _ : state) {
        auto t0 = clk::now();
        g.frames(3);
        game += seconds(t0);
        auto t1 = clk::now();
        bare.world.stepSimulation(0.02f, 0);
        bare.world.stepSimulation(0.02f, 0);
        raw += seconds(t1) * 1.25;  // 2 steps measured, 2.5 steps a 3-frame round on average
        ++rounds;
    }
    state.counters["game_us_per_round"] = game * 1e6 / static_cast<double>(rounds);
    state.counters["bare_us_per_round"] = raw * 1e6 / static_cast<double>(rounds);
    state.counters["ratio"] = raw > 0 ? game / raw : 0;
    state.counters["bare_speed"] = bare.chassis ? bare.chassis->getLinearVelocity().length() : 0;
    state.counters["game_speed"] = CarManager::Instance->myCar->truck->rb->velocity().magnitude();
}
BENCHMARK(BM_GameStepOverBareBulletTruck)->Iterations(400)->Unit(benchmark::kMicrosecond);

// The autopilot drives the last level, which takes it about 77 s: all 60 s are driving, none is
// an end screen. `still_in_play` says so (1), `course_share` how far along it got.
void BM_SixtySecondDriveRealTimeMultiple(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Game g(0, 7, false);
        Autopilot pilot;
        state.ResumeTiming();
        auto t0 = clk::now();
        for (int i = 0; i < 60 * 60; ++i) {
            pilot.beforeFrame();
            g.frames(1);
        }
        double wall = seconds(t0);
        MainManager* mm = MainManager::instance.get();
        Level* lv = mm ? mm->currentLevel.get() : nullptr;
        CarManager* cm = CarManager::Instance.get();
        state.counters["wall_s"] = wall;
        state.counters["x_real_time"] = 60.0 / wall;
        state.counters["still_in_play"] = mm && mm->gameStarted ? 1 : 0;
        state.counters["course_share"] =
            lv && lv->spline && cm && cm->carPosition ? lv->spline->project(cm->carPosition->position()) : 0;
    }
}
BENCHMARK(BM_SixtySecondDriveRealTimeMultiple)->Iterations(1)->Unit(benchmark::kMillisecond);

// The tuning figures of the rig on the first level's flat start: time to 90 % of the motors' top
// speed, the distance to stop after releasing at speed, and the settled speed two seconds later.
void BM_TuningFigures(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Game g(0);  // pressed at construction
        state.ResumeTiming();
        auto* cm = CarManager::Instance.get();
        auto& body = *cm->myCar->truck->rb;
        auto* w = cm->myCar->truck->wheels[0].get();
        float radius = w->getComponent<rut::SphereCollider>()->radius() * w->transform().lossyScale().x;
        float top = 540.0f * rut::Mathf::Deg2Rad * radius;
        double t = 1.0, to90 = -1;  // one second of gas already given
        while (t < 10 && to90 < 0) {
            g.frames(1);
            t += 1.0 / 60;
            if (body.velocity().magnitude() >= 0.9f * top) to90 = t;
        }
        g.frames(120);
        float cruise = body.velocity().magnitude();
        rut::Vector3 at = body.position();
        rut::Vector2 c;
        rut::UISystem::screenCenterOf(*g.engine->findObject("SteeringWheel"), c);
        rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, c});
        g.frames(120);
        state.counters["top_speed"] = top;
        state.counters["cruise_speed"] = cruise;
        state.counters["s_to_90pct"] = to90;
        state.counters["stop_m"] = (body.position() - at).magnitude();
        state.counters["speed_2s_after"] = body.velocity().magnitude();
    }
}
BENCHMARK(BM_TuningFigures)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
