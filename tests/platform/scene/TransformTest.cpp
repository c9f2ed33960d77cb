/*
 * Checks how transforms turn local placement into world placement and back, and how the tree of
 * parents and children behaves when it is changed. The placement tests set local values under a
 * moved, yawed and scaled parent, read the world values, then write world values and read the
 * local ones. The tree tests reparent, detach, reorder and look up children, and compare parents,
 * indices and names. Placement is compared with a small tolerance, tree structure exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace rut::test {
namespace {

using sceneTransform = EngineTest;

// Checks each axis apart, so a failure names the coordinate that is off.
void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
// Measures the angle between the two rotations instead of comparing their components.
void expectSameRotation(const Quaternion& a, const Quaternion& b) {
    EXPECT_LT(Quaternion::angle(a, b), 0.01f);
}

// Parent at (1, 2, 3), yawed 90 degrees (forward turns to +x, right to -z), scaled 2.
struct Rig {
    // The parent has to be declared before the child: members are initialised in this order, and
    // the child's initialiser already uses the parent's transform.
    SceneObject& parent;
    SceneObject& child;
    Rig() : parent(SceneObject::create("Parent")), child(SceneObject::create("Child", &parent.transform())) {
        parent.transform().setLocalPosition({1, 2, 3});
        parent.transform().setLocalRotation(Quaternion::euler(0, 90, 0));
        parent.transform().setLocalScale({2, 2, 2});
    }
};

TEST_F(sceneTransform, WorldPlacementGoesThroughARotatedScaledParent) {
    Rig r;
    Transform& c = r.child.transform();
    c.setLocalPosition({1, 0, 0});
    c.setLocalRotation(Quaternion::euler(0, 90, 0));
    // Stretches y only. The yaws turn about y, so this stretch stays on its axis and the world
    // scale is simply the product per axis: (2 x 1, 2 x 3, 2 x 1).
    c.setLocalScale({1, 3, 1});
    // Local +x, scaled by 2 and yawed 90 degrees, is world -z.
    expectNear(c.position(), {1, 2, 1});
    // The yaws of parent and child add up, 90 + 90 = 180, which is why forward points to -z below.
    expectSameRotation(c.rotation(), Quaternion::euler(0, 180, 0));
    expectNear(c.lossyScale(), {2, 6, 2});
    expectNear(c.forward(), {0, 0, -1});
    // The child's yaw turns its forward to +x, then the parent doubles it and turns +x to -z,
    // giving (0, 0, -2) from the child's position.
    expectNear(c.transformPoint({0, 0, 1}), c.position() + Vector3{0, 0, -2});
    expectNear(c.inverseTransformPoint(c.transformPoint({0.5f, -1, 2})), {0.5f, -1, 2});

    // Writing world placement goes back through the parent.
    c.setPosition({5, 2, 3});
    // From the parent at (1, 2, 3) the target lies 4 along world +x. That is the parent's forward,
    // and the scale of 2 halves it, so the local value is (0, 0, 2).
    expectNear(c.localPosition(), {0, 0, 2});
    expectNear(c.position(), {5, 2, 3});
    c.setRotation(Quaternion::euler(0, 90, 0));
    // The world yaw asked for equals the parent's own, so nothing is left for the child.
    expectSameRotation(c.localRotation(), Quaternion::identity());
    // Moving the parent moves the child.
    r.parent.transform().setLocalPosition({0, 0, 0});
    // The child keeps its local (0, 0, 2). Doubled and turned to +x, it now counts from the
    // origin.
    expectNear(c.position(), {4, 0, 0});
}

TEST_F(sceneTransform, ReparentingKeepsWorldOrLocalPlacement) {
    struct Case {
        bool worldPositionStays;
        Vector3 localPosition, position, lossyScale;
    };
    // The child starts as a root at (3, 2, 3), scale 1, yawed 90 degrees.
    const Case cases[] = {
        {true, {0, 0, 1}, {3, 2, 3}, {1, 1, 1}},
        {false, {3, 2, 3}, {7, 6, -3}, {2, 2, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.worldPositionStays);
        Rig r;
        Transform& c = r.child.transform();
        // Detached first, so that the local values set next are world values too and both cases
        // begin from the same place.
        c.setParent(nullptr);
        c.setLocalScale({1, 1, 1});
        c.setLocalPosition({3, 2, 3});
        c.setLocalRotation(Quaternion::euler(0, 90, 0));
        c.setParent(&r.parent.transform(), k.worldPositionStays);
        EXPECT_EQ(c.parent(), &r.parent.transform());
        expectNear(c.localPosition(), k.localPosition);
        expectNear(c.position(), k.position);
        expectNear(c.lossyScale(), k.lossyScale);
        // The flag decides which rotation survives the move: the world one when it is set, the
        // local one when it is not.
        if (k.worldPositionStays)
            expectSameRotation(c.rotation(), Quaternion::euler(0, 90, 0));
        else
            expectSameRotation(c.localRotation(), Quaternion::euler(0, 90, 0));
    }
}

TEST_F(sceneTransform, UnparentingWithWorldPositionStays) {
    Rig r;
    Transform& c = r.child.transform();
    c.setLocalPosition({0, 0, 1});
    // Without a second argument the world placement is kept. Local (0, 0, 1) is doubled and turned
    // to +x, giving (3, 2, 3), and the parent's scale and yaw pass into the child's own local
    // values.
    c.setParent(nullptr);
    EXPECT_EQ(c.parent(), nullptr);
    expectNear(c.localPosition(), {3, 2, 3});
    expectNear(c.localScale(), {2, 2, 2});
    expectSameRotation(c.localRotation(), Quaternion::euler(0, 90, 0));
    EXPECT_EQ(r.parent.transform().childCount(), 0);
}

TEST_F(sceneTransform, ParentingRefusesCycles) {
    SceneObject& a = SceneObject::create("A");
    SceneObject& b = SceneObject::create("B", &a.transform());
    // b already hangs below a, so this would close a loop. The call is refused without effect: a
    // stays a root and b stays its child.
    a.transform().setParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    a.transform().setParent(&a.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_TRUE(b.transform().isChildOf(a.transform()));
    EXPECT_FALSE(a.transform().isChildOf(b.transform()));
}

TEST_F(sceneTransform, FindFollowsPathsOfNames) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& wheels = SceneObject::create("Wheels", &root.transform());
    SceneObject& fl = SceneObject::create("FrontLeft", &wheels.transform());
    SceneObject& hub = SceneObject::create("Hub", &fl.transform());
    SceneObject& body = SceneObject::create("Body", &root.transform());
    SceneObject::create("FrontLeft", &body.transform());  // same name elsewhere: paths tell them apart
    fl.setActive(false);                                  // find sees inactive objects too

    struct Case {
        const char* path;
        SceneObject* expected;
    };
    const Case cases[] = {
        {"Wheels", &wheels},
        {"Wheels/FrontLeft", &fl},
        {"Wheels/FrontLeft/Hub", &hub},
        {"Body", &body},
        {"FrontLeft", nullptr},  // only direct children by plain name
        {"Hub", nullptr},
        {"Wheels/Hub", nullptr},
        {"Missing", nullptr},
        {"Missing/Hub", nullptr},
        {"", nullptr},
    };
    // An empty path finds nothing, not the root itself, and a path with a missing step gives null
    // instead of the part that did match.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        Transform* t = root.transform().find(k.path);
        EXPECT_EQ(t, k.expected ? &k.expected->transform() : nullptr);
    }
}

TEST_F(sceneTransform, SiblingOrder) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& a = SceneObject::create("A", &root.transform());
    SceneObject& b = SceneObject::create("B", &root.transform());
    SceneObject& c = SceneObject::create("C", &root.transform());
    EXPECT_EQ(c.transform().siblingIndex(), 2);
    // The order is now C, A, B, so A moves from index 0 to 1. Sending C to the end then restores
    // A, B, C.
    c.transform().setSiblingIndex(0);
    EXPECT_EQ(root.transform().getChild(0), &c.transform());
    EXPECT_EQ(a.transform().siblingIndex(), 1);
    c.transform().setAsLastSibling();
    EXPECT_EQ(root.transform().getChild(2), &c.transform());
    // Index 3 is one past the last child and gives null.
    EXPECT_EQ(root.transform().getChild(3), nullptr);
    EXPECT_EQ(b.transform().root(), &root.transform());
}

// Children that leave, from anywhere in the list and in any order, leave the others in their
// order, with their indices; a later child goes last, and a reorder still works.
TEST_F(sceneTransform, DetachingChildrenKeepsTheOthersInOrder) {
    struct Case {
        std::vector<int> leave;
        std::string left;
    };
    // The numbers are positions in the original A to F, in the order of leaving. The cases take
    // children from the middle, from the end backwards, every second one, and all of them.
    const Case cases[] = {{{1, 3}, "ACEF"}, {{5, 4}, "ABCD"}, {{0, 2, 4}, "BDF"}, {{0, 1, 2, 3, 4, 5}, ""}};
    for (const Case& c : cases) {
        SceneObject& root = SceneObject::create("Root");
        std::vector<SceneObject*> kids;
        for (char n = 'A'; n <= 'F'; ++n)
            kids.push_back(&SceneObject::create(std::string(1, n), &root.transform()));
        // kids keeps its full length while the root's list shrinks, so an index always means the
        // same letter.
        for (int i : c.leave) kids[static_cast<size_t>(i)]->transform().setParent(nullptr);
        std::string left;
        for (int i = 0; i < root.transform().childCount(); ++i) {
            Transform* t = root.transform().getChild(i);
            left += t->object().name;
            // Position in the list and the child's own index must agree after the gaps have
            // closed.
            EXPECT_EQ(t->siblingIndex(), i);
        }
        EXPECT_EQ(left, c.left);
        SceneObject& late = SceneObject::create("Late", &root.transform());
        // The new child's index equals the number of those left, so gaps from departed children
        // must not count.
        EXPECT_EQ(late.transform().siblingIndex(), static_cast<int>(c.left.size()));
        late.transform().setSiblingIndex(0);
        EXPECT_EQ(root.transform().getChild(0), &late.transform());
        EXPECT_EQ(root.transform().find("Late"), &late.transform());
        // When all six have left, Late is the only child and there is no second one to look at.
        if (!c.left.empty()) {
            EXPECT_EQ(root.transform().getChild(1)->object().name, c.left.substr(0, 1));
        }
    }
}

TEST_F(sceneTransform, ChangeStampsNoticeMovesOfTheObjectOrItsAncestors) {
    Rig r;
    Transform& c = r.child.transform();
    uint64_t own = c.changeStamp();
    uint64_t all = c.hierarchyChangeStamp();
    // Moving the parent leaves the child's own stamp alone and raises only the one that covers its
    // ancestors.
    r.parent.transform().translate({1, 0, 0});
    EXPECT_EQ(c.changeStamp(), own);
    EXPECT_GT(c.hierarchyChangeStamp(), all);
    // Takes a new base, so that the last check can pass only because of the child's own rotation
    // and not the earlier move.
    all = c.hierarchyChangeStamp();
    c.rotate({0, 10, 0});
    EXPECT_GT(c.changeStamp(), own);
    EXPECT_GT(c.hierarchyChangeStamp(), all);
}

TEST_F(sceneTransform, TranslateAndRotateInSelfAndWorldSpace) {
    SceneObject& o = SceneObject::create("O");
    Transform& t = o.transform();
    t.setLocalRotation(Quaternion::euler(0, 90, 0));
    t.translate({0, 0, 1});  // own forward is world +x
    expectNear(t.position(), {1, 0, 0});
    // With true the step follows the world axes: +z is added to (1, 0, 0), whichever way the
    // object faces.
    t.translate({0, 0, 1}, true);
    expectNear(t.position(), {1, 0, 1});
    t.rotate({0, 90, 0}, true);
    expectSameRotation(t.rotation(), Quaternion::euler(0, 180, 0));
    // The argument is a point, not a direction. Seen from (1, 0, 1) it lies straight along +z, so
    // forward has no x part.
    t.lookAt({1, 0, 5});
    expectNear(t.forward(), {0, 0, 1});
}

}  // namespace
}  // namespace rut::test
