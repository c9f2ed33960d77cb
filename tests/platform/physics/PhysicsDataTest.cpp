/*
 * Writes scene JSON into a temporary assets folder, loads it through the engine and checks the
 * physics components that come out. Each test hands its text to load(), which loads it at once as
 * scene 0 and collects load errors as text; get() then fetches a component by its object's name.
 * The checks cover field values and references between objects, errors that name the place of a
 * bad value, and a second load that clears the first scene but keeps marked objects. Objects from
 * a file and objects built in code share the fixture's one world.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "PhysicsFixture.h"
#include "platform/data/Assets.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Physics.h"

namespace rut::test {
namespace {

// A scene file in an assets folder of its own, loaded into the fixture's engine.
class physicsData : public PhysicsTest {
protected:
    // The component types are registered and the assets root is set before any test body runs,
    // since loading depends on both. Process id and test name in the folder's name keep tests
    // running side by side out of each other's files.
    physicsData() {
        registerPhysicsTypes();
        dir = std::filesystem::temp_directory_path() /
              ("rut-physics-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "scenes");
        Assets::setRoot(dir);
        engine.setSceneSource(std::make_shared<JsonSceneSource>());
    }
    ~physicsData() override {
        // The overload with an error code reports a failed removal through ec instead of throwing
        // out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The result and the error text are separate: a scene with bad values can still load and
    // return true. Messages are appended to errors, so a second call in one test adds to those of
    // the first.
    bool load(const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the engine reads it.
        std::ofstream(dir / "scenes/test.json") << text;
        engine.setBuildList({{"test", "scenes/test.json"}});
        // Clears what earlier loads left behind, so the loop below picks up this load's errors.
        clearRecentLoadErrors();
        const bool ok = engine.loadSceneNow(0);
        for (const LoadError& e : recentLoadErrors()) errors += e.text() + "\n";
        return ok;
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. The object's
    // name is printed, so a failure shows which lookup went wrong.
    template <class T>
    T& get(const char* object) {
        SceneObject* o = engine.findObject(object);
        EXPECT_NE(o, nullptr) << object;
        T* c = o ? o->getComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << object;
        return *c;
    }

    std::filesystem::path dir;
    std::string errors;
};

TEST_F(physicsData, EveryComponentRegistersWithItsFields) {
    // These are the same strings that the scene text puts in "type".
    for (const char* name : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
                             "TerrainCollider", "HingeJoint", "ConfigurableJoint", "SpringJoint"})
        EXPECT_NE(TypeRegistry::instance().find(name), nullptr) << name;
    // Joints name their partner by the object's id, "chassis", not by its name, "Chassis". Four
    // objects carry a Rigidbody and three of those a joint; Rock and Land have colliders alone.
    // The counts at the end of the test rest on this.
    ASSERT_TRUE(load(R"({"objects": [
      {"name": "Chassis", "id": "chassis", "layer": 9, "position": [0, 2, 0], "components": [
        {"type": "Rigidbody", "mass": 500, "drag": 0.1, "angularDrag": 3e7, "constraints": "freezeRotationY",
         "centerOfMass": [0, -0.5, 0], "collisionDetectionMode": "continuous", "useGravity": false},
        {"type": "BoxCollider", "size": [2, 0.5, 4], "center": [0, 0.25, 0],
         "material": {"friction": 0.9, "bounciness": 0.2, "bounceCombine": "maximum"}}]},
      {"name": "Wheel", "position": [1.5, 2, 1.5], "components": [
        {"type": "Rigidbody", "mass": 20, "useGravity": false, "centerOfMass": "auto"},
        {"type": "SphereCollider", "radius": 0.5, "isTrigger": false},
        {"type": "HingeJoint", "connectedBody": "chassis", "axis": [1, 0, 0], "useMotor": true,
         "motor": {"targetVelocity": 360, "force": 600, "freeSpin": true},
         "useLimits": true, "limits": {"min": -10, "max": 10}, "useSpring": false}]},
      {"name": "Strut", "position": [-1.5, 2, 1.5], "components": [
        {"type": "Rigidbody", "isKinematic": true},
        {"type": "CapsuleCollider", "radius": 0.2, "height": 1, "direction": "z"},
        {"type": "ConfigurableJoint", "connectedBody": "chassis", "yMotion": "limited", "xMotion": "locked",
         "linearLimit": {"limit": 0.3}, "yDrive": {"positionSpring": 35000, "positionDamper": 4500},
         "angularXDrive": {"positionSpring": 10, "maximumForce": 100}, "targetPosition": [0, 0.1, 0]}]},
      {"name": "Hook", "position": [0, 5, 0], "components": [
        {"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"},
        {"type": "SpringJoint", "spring": 100, "damper": 3, "maxDistance": 1, "anchor": [0, 0.5, 0]}]},
      {"name": "Rock", "position": [5, 0, 5], "components": [
        {"type": "MeshCollider", "convex": true, "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
         "triangles": [0, 1, 2]}]},
      {"name": "Land", "position": [-20, -1, -20], "components": [
        {"type": "TerrainCollider", "heights": [0, 0, 1, 1], "columns": 2, "rows": 2, "size": [40, 40],
         "heightScale": 3}]}
    ]})"))
        << errors;
    // A true result does not rule out rejected fields, so the collected text has to be empty as
    // well.
    EXPECT_TRUE(errors.empty()) << errors;

    const Rigidbody& chassis = get<Rigidbody>("Chassis");
    EXPECT_FLOAT_EQ(chassis.mass(), 500);
    EXPECT_FLOAT_EQ(chassis.drag(), 0.1f);
    EXPECT_FLOAT_EQ(chassis.angularDrag(), 3e7f);
    EXPECT_EQ(chassis.constraints(), RigidbodyConstraints::FreezeRotationY);
    EXPECT_EQ(chassis.collisionDetectionMode(), CollisionDetectionMode::Continuous);
    expectNear(chassis.centerOfMass(), {0, -0.5f, 0}, 1e-6f);
    const BoxCollider& shell = get<BoxCollider>("Chassis");
    expectNear(shell.size(), {2, 0.5f, 4}, 1e-6f);
    EXPECT_FLOAT_EQ(shell.material().friction, 0.9f);
    EXPECT_EQ(shell.material().bounceCombine, PhysicsMaterialCombine::Maximum);

    const HingeJoint& hinge = get<HingeJoint>("Wheel");
    // Compares addresses: the id in the file must have led to the very Rigidbody on Chassis, not
    // to an equal one.
    EXPECT_EQ(hinge.connectedBody(), &chassis);
    EXPECT_TRUE(hinge.useMotor());
    EXPECT_FLOAT_EQ(hinge.motor().force, 600);
    EXPECT_TRUE(hinge.motor().freeSpin);
    EXPECT_FLOAT_EQ(hinge.limits().min, -10);

    const ConfigurableJoint& strut = get<ConfigurableJoint>("Strut");
    EXPECT_EQ(strut.yMotion(), ConfigurableJointMotion::Limited);
    // The scene leaves zMotion out, so this checks the default.
    EXPECT_EQ(strut.zMotion(), ConfigurableJointMotion::Free);
    EXPECT_FLOAT_EQ(strut.yDrive().positionSpring, 35000);
    EXPECT_FLOAT_EQ(strut.angularXDrive().maximumForce, 100);
    EXPECT_TRUE(get<Rigidbody>("Strut").isKinematic());
    EXPECT_EQ(get<CapsuleCollider>("Strut").direction(), CapsuleDirection::Z);

    EXPECT_FLOAT_EQ(get<SpringJoint>("Hook").maxDistance(), 1);
    EXPECT_TRUE(get<MeshCollider>("Rock").convex());
    EXPECT_EQ(get<TerrainCollider>("Land").columns(), 2);

    // And the loaded rig runs.
    step(10);
    // The hinge, the configurable joint and the spring. The spring names no connected body and
    // still counts as active.
    EXPECT_EQ(world.activeJointCount(), 3u);
    EXPECT_EQ(world.bodyCount(), 4u);
    // A NaN or infinity from the joints or from the huge angular drag would show up in the
    // positions.
    EXPECT_TRUE(finite(engine.findObject("Wheel")->transform().position()));
}

TEST_F(physicsData, BadValuesAreReportedWhereTheyAre) {
    ASSERT_TRUE(load(R"({"objects": [{"name": "Bad", "components": [
        {"type": "Rigidbody", "centerOfMass": "middle", "constraints": "freezeEverything"}]}]})"));
    // The text must hold the component's index and the field's name, so an author can find the bad
    // value in a long scene.
    EXPECT_NE(errors.find("components[0].centerOfMass"), std::string::npos) << errors;
    EXPECT_NE(errors.find("components[0].constraints"), std::string::npos) << errors;
}

// A scene change takes the old scene's bodies, colliders and joints out at once; what survives the
// load keeps its place in the world and still collides.
TEST_F(physicsData, UnloadingASceneRemovesItsPhysicsAndKeepsTheSurvivors) {
    // The object list is left open here; the loop appends the posts and the door's text closes it.
    std::string scene = R"({"objects": [{"name": "Floor", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [400, 1, 400]}]})";
    // Ten posts to a row, 3 m apart, in six rows. Post 27 stands at x = 21, z = 6, and the last,
    // 59, at x = 27, z = 15.
    for (int i = 0; i < 60; ++i) {
        const std::string p = std::to_string((i % 10) * 3) + ", 0.5, " + std::to_string(i / 10 * 3);
        scene += R"(, {"name": "Post)" + std::to_string(i) + R"(", "position": [)" + p +
                 R"(], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"},
                  {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]})";
    }
    scene += R"(, {"name": "Door", "position": [50, 2, 0], "components": [{"type": "Rigidbody"},
        {"type": "BoxCollider"}, {"type": "HingeJoint", "axis": [0, 1, 0]}]}]})";
    ASSERT_TRUE(load(scene)) << errors;
    SceneObject& keptFloor = ground(-20, "KeptFloor");
    keptFloor.markSurviveLoads();
    SceneObject& kept = box("Kept", {0, -10, 0});
    kept.markSurviveLoads();
    step(5);
    // Sixty posts, the door and Kept. Neither floor has a Rigidbody, so they are not counted.
    EXPECT_EQ(world.bodyCount(), 62u);
    EXPECT_EQ(world.activeJointCount(), 1u);

    ASSERT_TRUE(load(R"({"objects": []})"));
    EXPECT_EQ(world.bodyCount(), 1u);
    // The colliders of KeptFloor and Kept; every post alone had brought two.
    EXPECT_EQ(world.colliderCount(), 2u);
    EXPECT_EQ(world.activeJointCount(), 0u);
    step(150);
    // The survivor fell onto the surviving floor and rests there, on nothing of the old scene.
    expectNear(kept.transform().position(), {0, -19.5f, 0}, 0.05f);
    RaycastHit hit;
    // The ray runs from y = 5 to -45 through the places of the old floor and of post 0, and must
    // meet Kept first.
    EXPECT_TRUE(world.raycast({0, 5, 0}, {0, -1, 0}, 50, LayerMask::all(), hit));
    EXPECT_EQ(&hit.collider->object(), &kept);
    // Aimed at post 59's old place and ending at y = -5. It would cross the post's box, its
    // trigger and the old floor if any had stayed, while KeptFloor lies far below.
    EXPECT_FALSE(world.raycast({27, 5, 15}, {0, -1, 0}, 10, LayerMask::all(), hit, true));
}

}  // namespace
}  // namespace rut::test
