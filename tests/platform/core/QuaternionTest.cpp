/*
 * Checks the quaternion type by what its rotations do to vectors, with angles in degrees.
 * Rotations are compared through the basis vectors they move, because q and -q turn everything
 * alike and one rotation can have several sets of Euler angles. Parameterized suites run the
 * Euler, look and from-to conversions over ordinary and degenerate inputs. Single tests cover axis
 * conventions, inverse, interpolation, angles and limited steps.
 */
#include "platform/core/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/core/Vector3.h"

namespace rut {

// Stands outside the unnamed namespace so that gtest's templates find it through Vector3's own
// namespace; it then prints vectors in failure messages and parameters.
std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

constexpr float kTol = 1e-4f;

// Compares each component by itself and prints both whole vectors, since one component says little
// about a wrong rotation.
void expectNear(const Vector3& actual, const Vector3& expected, float tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol) << "actual " << actual << " expected " << expected;
    EXPECT_NEAR(actual.y, expected.y, tol) << "actual " << actual << " expected " << expected;
    EXPECT_NEAR(actual.z, expected.z, tol) << "actual " << actual << " expected " << expected;
}

// Two quaternions are the same rotation when they move every basis vector alike (q and -q included).
void expectSameRotation(const Quaternion& a, const Quaternion& b, float tol = kTol) {
    // Three independent directions fix a rotation completely, so agreeing on them is enough.
    for (const Vector3& v : {Vector3::right(), Vector3::up(), Vector3::forward()})
        expectNear(a * v, b * v, tol);
}

// False for NaN as well as infinity, which is what dividing by a zero length would leave behind.
bool finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST(coreQuaternion, AxisConventions) {
    // Positive yaw turns forward toward right.
    expectNear(Quaternion::euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    expectNear(Quaternion::angleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right());
    // Roll is applied first, then pitch, then yaw.
    const Quaternion composed = Quaternion::angleAxis(30, Vector3::up()) *
                                Quaternion::angleAxis(20, Vector3::right()) *
                                Quaternion::angleAxis(10, Vector3::forward());
    // In the product the rightmost factor acts first, so roll stands last. The arguments are
    // pitch, yaw, roll, which is why 30, the yaw, is the second one.
    expectSameRotation(Quaternion::euler(20, 30, 10), composed);
    expectSameRotation(Quaternion::euler(Vector3{20, 30, 10}), composed);
}

TEST(coreQuaternion, EulerAnglesOfYaw90) {
    const Quaternion q = Quaternion::euler(0, 90, 0);
    expectNear(q.eulerAngles(), {0, 90, 0});
    // Goes through the angles and back, so the check holds whichever valid set of angles was
    // returned.
    expectNear(Quaternion::euler(q.eulerAngles()) * Vector3::forward(), Vector3::right());
}

class EulerRoundTrip : public testing::TestWithParam<Vector3> {};

// Takes each input to a quaternion, out to angles and back again. The rotation must survive for
// every input, while the angles themselves are compared just where they have a single answer.
TEST_P(EulerRoundTrip, ReproducesRotationWithAnglesInRange) {
    const Vector3 in = GetParam();
    const Quaternion q = Quaternion::euler(in);
    const Vector3 out = q.eulerAngles();
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(out[i], 0.0f) << out;
        // The upper bound is exclusive: a full turn has to come out as 0. The input pitch of
        // -0.001 tests this closely, as it wraps to about 359.999.
        EXPECT_LT(out[i], 360.0f) << out;
    }
    // Compared as rotations because pitches beyond 90 come back as other angles: (120, 10, 20) is
    // the same rotation as (60, 190, 200).
    expectSameRotation(Quaternion::euler(out), q);
    // Away from gimbal lock, pitch in (-90, 90) has exactly one answer.
    if (std::fabs(in.x) < 89.0f) {
        // deltaAngle compares around the circle, so an input of -30 and an output of 330 differ by
        // 0.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::deltaAngle(out[i], in[i]), 0.0f, 2e-3f) << out;
    }
}

// Besides plain angles the list closes in on pitch 90 and -90 from below, hits both exactly, and
// goes past them and past a full turn, as 450 does, because those are the places where yaw and
// roll are hard to separate.
INSTANTIATE_TEST_SUITE_P(core, EulerRoundTrip,
                         testing::Values(Vector3{0, 0, 0}, Vector3{30, 45, 60}, Vector3{-30, -45, -60},
                                         Vector3{10, 359, 1}, Vector3{0, -90, 0}, Vector3{45, 180, -90},
                                         Vector3{-0.001f, 0, 0}, Vector3{0, 0, 179.99f},
                                         Vector3{80, 200, 300}, Vector3{-88.9f, 10, -170},
                                         Vector3{120, 10, 20}, Vector3{-135, 60, 30}, Vector3{89, 30, 40},
                                         Vector3{89.9f, 30, 40}, Vector3{89.99f, -50, 75},
                                         Vector3{-89.9f, 30, 40}, Vector3{-89.99f, 100, -120},
                                         Vector3{90, 30, 0}, Vector3{90, 30, 40}, Vector3{-90, 30, 40},
                                         Vector3{-90, -120, 70}, Vector3{270, 15, 0}, Vector3{450, 0, 10}));

TEST(coreQuaternion, EulerAnglesAtGimbalLockFoldRollIntoYaw) {
    struct Case {
        Vector3 in, out;
    };
    // Pitching down (+90) the roll subtracts from yaw, pitching up (-90) it adds.
    const Case cases[] = {{{90, 30, 0}, {90, 30, 0}},
                          {{90, 30, 40}, {90, 350, 0}},
                          {{-90, 200, 0}, {270, 200, 0}},
                          {{-90, -120, 70}, {270, 310, 0}}};
    // At the pole yaw and roll turn about the same axis, so roll is reported as 0 and yaw carries
    // both. Yaw 30 with roll 40 gives -10, reported as 350; at -90, yaw -120 with roll 70 gives
    // -50, reported as 310.
    for (const auto& c : cases) expectNear(Quaternion::euler(c.in).eulerAngles(), c.out, 1e-3f);
}

struct LookCase {
    Vector3 forward, up;
};

// gtest calls this to show the parameter of a failing case, instead of printing the struct's raw
// bytes.
void PrintTo(const LookCase& c, std::ostream* os) { *os << "forward " << c.forward << " up " << c.up; }

class LookRotation : public testing::TestWithParam<LookCase> {};

// Checks the result by its properties instead of stored quaternions: unit length, forward on
// target, and up as near to the wanted one as forward allows.
TEST_P(LookRotation, ForwardMatchesAndUpIsClosest) {
    const auto [forward, up] = GetParam();
    const Quaternion q = Quaternion::lookRotation(forward, up);
    ASSERT_TRUE(finite(q));
    EXPECT_NEAR(Quaternion::dot(q, q), 1.0f, kTol);
    const Vector3 f = forward.normalized();
    expectNear(q * Vector3::forward(), f);
    const Vector3 gotUp = q * Vector3::up();
    // Up must stay at a right angle to forward even if the up that was asked for is not.
    EXPECT_NEAR(Vector3::dot(gotUp, f), 0.0f, kTol);
    // Only up's direction counts, however short it is.
    const float upLen = up.magnitude();
    // Divides by the length directly, so that even an up of length 1e-6 gives a full direction; a
    // zero up stays zero, which avoids 0 / 0.
    const Vector3 upDir = upLen > 0 ? up / upLen : Vector3::zero();
    // Up may not end on the far side of the one asked for. When both are parallel the product is
    // 0, so the tolerance is needed.
    EXPECT_GE(Vector3::dot(gotUp, upDir), -kTol);
    const Vector3 wantUp = Vector3::projectOnPlane(upDir, f);
    // When up runs nearly along forward, its projection almost vanishes and names no direction.
    // For forward (0.0001, 1, 0) it is about 0.0001 long, so the checks above have to do.
    if (wantUp.magnitude() > 1e-3f) expectNear(gotUp, wantUp.normalized());
}

// Mixes ordinary directions with up parallel or opposite to forward, tiny or zero up, and inputs
// that are not of unit length.
INSTANTIATE_TEST_SUITE_P(
    core, LookRotation,
    testing::Values(LookCase{Vector3::forward(), Vector3::up()}, LookCase{Vector3::back(), Vector3::up()},
                    LookCase{Vector3::right(), Vector3::up()}, LookCase{Vector3::left(), Vector3::up()},
                    LookCase{Vector3::up(), Vector3::up()}, LookCase{Vector3::down(), Vector3::up()},
                    LookCase{{1, 1, 1}, Vector3::up()}, LookCase{{0.3f, -0.9f, 0.1f}, Vector3::up()},
                    LookCase{{-2, 0.5f, -3}, Vector3::up()}, LookCase{{0, 0.001f, -1}, Vector3::up()},
                    LookCase{{0.0001f, 1, 0}, Vector3::up()}, LookCase{{0, 0, 5}, {0, 3, 0}},
                    LookCase{Vector3::forward(), {1, 1, 0}}, LookCase{Vector3::back(), Vector3::back()},
                    LookCase{Vector3::right(), Vector3::right()}, LookCase{Vector3::up(), {0, 1e-4f, 0}},
                    LookCase{{1, 0, 0}, {0, 1, 1}}, LookCase{{0, -1, -1}, Vector3::down()},
                    LookCase{Vector3::right(), {0, 1e-6f, 0}},
                    LookCase{Vector3::forward(), Vector3::zero()}));

TEST(coreQuaternion, LookRotationMatchesYawAndPitch) {
    expectSameRotation(Quaternion::lookRotation(Vector3::right()), Quaternion::euler(0, 90, 0));
    expectSameRotation(Quaternion::lookRotation(Vector3::back()), Quaternion::euler(0, 180, 0));
    // Looking down by 45 degrees is pitch +45, as positive pitch turns forward downward.
    expectSameRotation(Quaternion::lookRotation({0, -1, 1}), Quaternion::euler(45, 0, 0));
    // A zero direction has no right answer, so the test asks for finite numbers and nothing more.
    EXPECT_TRUE(finite(Quaternion::lookRotation(Vector3::zero())));
}

struct FromToCase {
    Vector3 from, to;
};

void PrintTo(const FromToCase& c, std::ostream* os) { *os << c.from << " to " << c.to; }

class FromToRotation : public testing::TestWithParam<FromToCase> {};

TEST_P(FromToRotation, RotatesFromOntoToByTheSmallestAngle) {
    const auto [from, to] = GetParam();
    const Quaternion q = Quaternion::fromToRotation(from, to);
    ASSERT_TRUE(finite(q));
    EXPECT_NEAR(Quaternion::dot(q, q), 1.0f, kTol);
    // Both sides are normalized, since the rotation carries directions and not lengths.
    expectNear(q * from.normalized(), to.normalized());
    // Many rotations take one direction to the other; the smallest turns by exactly the angle
    // between them. This rules out an added twist about the target.
    EXPECT_NEAR(Quaternion::angle(Quaternion::identity(), q), Vector3::angle(from, to), 0.05f);
}

// Opposite vectors matter most here: their cross product is zero, so the axis has to come from
// somewhere else. Nearly opposite, nearly equal and very short inputs test the surroundings of
// those special cases.
INSTANTIATE_TEST_SUITE_P(
    core, FromToRotation,
    testing::Values(FromToCase{Vector3::right(), Vector3::up()},
                    FromToCase{Vector3::forward(), Vector3::right()}, FromToCase{{1, 2, 3}, {1, 2, 3}},
                    FromToCase{{1, 2, 3}, {-3, 0.5f, 2}}, FromToCase{{0, 0, 2}, {0, 5, 0}},
                    FromToCase{Vector3::right(), Vector3::left()}, FromToCase{Vector3::up(), Vector3::down()},
                    FromToCase{Vector3::forward(), Vector3::back()}, FromToCase{{1, 1, 0}, {-1, -1, 0}},
                    FromToCase{{0.2f, -0.5f, 0.8f}, {-0.2f, 0.5f, -0.8f}},
                    FromToCase{Vector3::right(), {-1, 0.001f, 0}}, FromToCase{Vector3::up(), {0.0005f, 1, 0}},
                    FromToCase{{-6.44216e-6f, -0.327784f, 6.54339e-5f}, Vector3::up()}));

TEST(coreQuaternion, InverseUndoesRotation) {
    // The last one is not of unit length: its squares add up to 0.04 + 0.16 + 0.36 + 1.96 = 2.52.
    // Its conjugate alone would give a product with w = 2.52, so inverse has to divide by the
    // squared length.
    const Quaternion qs[] = {Quaternion::euler(30, 45, 60), Quaternion::euler(-89, 170, 5),
                             Quaternion{0, 0.6f, 0, 0.8f}, Quaternion{0.2f, 0.4f, -0.6f, 1.4f}};
    const Vector3 v{0.3f, -2, 5};
    for (const Quaternion& q : qs) {
        const Quaternion inv = Quaternion::inverse(q);
        const Quaternion prod = q * inv;
        EXPECT_NEAR(prod.x, 0, kTol);
        EXPECT_NEAR(prod.y, 0, kTol);
        EXPECT_NEAR(prod.z, 0, kTol);
        EXPECT_NEAR(prod.w, 1, kTol);
        // Normalized before turning a vector, so that the check is about rotation and not about
        // scaling.
        const Quaternion unit = q.normalized();
        expectNear(Quaternion::inverse(unit) * (unit * v), v);
        expectSameRotation(Quaternion::inverse(unit), unit.conjugate());
    }
}

TEST(coreQuaternion, SlerpEndpointsAndMidpoint) {
    const Quaternion a = Quaternion::euler(0, 10, 0), b = Quaternion::euler(0, 100, 0);
    expectSameRotation(Quaternion::slerp(a, b, 0), a);
    expectSameRotation(Quaternion::slerp(a, b, 1), b);
    // The two yaws are 90 degrees apart, so half way is 10 + 45 = 55 and a quarter is 10 + 22.5 =
    // 32.5.
    expectSameRotation(Quaternion::slerp(a, b, 0.5f), Quaternion::euler(0, 55, 0));
    expectSameRotation(Quaternion::slerp(a, b, 0.25f), Quaternion::euler(0, 32.5f, 0));
    // t is clamped; the unclamped form extrapolates.
    expectSameRotation(Quaternion::slerp(a, b, 2), b);
    // Twice the way from 10 to 100 ends at 10 + 180 = 190.
    expectSameRotation(Quaternion::slerpUnclamped(a, b, 2), Quaternion::euler(0, 190, 0));
    // The negated quaternion is the same rotation, so the short way is still taken.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    expectSameRotation(Quaternion::slerp(a, negB, 0.5f), Quaternion::euler(0, 55, 0));
    // Nearly equal rotations.
    const Quaternion c = Quaternion::euler(0, 10.5f, 0);
    // Half a degree apart, the sine that the usual slerp formula divides by is close to zero, so
    // the result must not break down there.
    expectSameRotation(Quaternion::slerp(a, c, 0.5f), Quaternion::euler(0, 10.25f, 0));
    // Mixed axes: the midpoint lies halfway along the great arc.
    const Quaternion p = Quaternion::euler(40, -30, 70), r = Quaternion::euler(-20, 120, 10);
    const Quaternion m = Quaternion::slerp(p, r, 0.5f);
    // Two halves that add up to the whole angle can occur just on the shortest arc, so the pair of
    // checks fixes the midpoint without a stored value.
    EXPECT_NEAR(Quaternion::angle(p, m), Quaternion::angle(p, r) * 0.5f, 0.01f);
    EXPECT_NEAR(Quaternion::angle(m, r), Quaternion::angle(p, r) * 0.5f, 0.01f);
}

TEST(coreQuaternion, AngleIncludingSmallAngles) {
    struct Case {
        Quaternion a, b;
        float degrees;
    };
    // A turn of 270 counts as 90 the other way, and (0, 0, 0, -1) is no turn at all. The small
    // angles test precision: for 0.05 degrees the cosine of the half angle is about 1 - 9.5e-8,
    // little more than one float step below 1, so an arccosine of it would be coarse.
    const Case cases[] = {
        {Quaternion::identity(), Quaternion::euler(0, 90, 0), 90},
        {Quaternion::euler(0, 10, 0), Quaternion::euler(0, -10, 0), 20},
        {Quaternion::identity(), Quaternion::euler(0, 270, 0), 90},
        {Quaternion::identity(), Quaternion{0, 0, 0, -1}, 0},
        {Quaternion::identity(), Quaternion::euler(0.1f, 0, 0), 0.1f},
        {Quaternion::euler(5, 5, 5), Quaternion::euler(5, 5.05f, 5), 0.05f},
        {Quaternion::euler(30, 0, 0), Quaternion::euler(30, 0, 0), 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(Quaternion::angle(c.a, c.b), c.degrees, 2e-3f) << c.degrees;
}

TEST(coreQuaternion, RotateTowardsStepsByAtMostMaxDegrees) {
    const Quaternion from = Quaternion::identity(), to = Quaternion::euler(0, 90, 0);
    expectSameRotation(Quaternion::rotateTowards(from, to, 30), Quaternion::euler(0, 30, 0));
    // A limit above the 90 degrees that remain stops at the target instead of passing it.
    expectSameRotation(Quaternion::rotateTowards(from, to, 200), to);
    const Quaternion near = Quaternion::euler(0, 0.1f, 0);
    // The tolerance is tighter because a turn of 0.05 degrees moves a unit vector by about
    // 0.00087; the default of 0.0001 would hide an error of a tenth of the step.
    expectSameRotation(Quaternion::rotateTowards(from, near, 0.05f), Quaternion::euler(0, 0.05f, 0), 1e-5f);
}

}  // namespace
}  // namespace rut
