// Bullet constraints behind the joint components: rows we add to Bullet's solver ourselves.
#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsInternal.h"

namespace rut::detail {

namespace {

// Brings an angle into (-pi, pi]. fmod keeps the sign of its first argument, so results at or
// below zero go up a turn: 3pi/2 ends as -pi/2, and -pi ends as pi.
btScalar wrapAngle(btScalar a) {
    a = std::fmod(a + SIMD_PI, SIMD_2_PI);
    if (a <= 0) a += SIMD_2_PI;
    return a - SIMD_PI;
}

// One solver row; the solver reads J for body A (j1) and body B (j2).
void writeRow(btTypedConstraint::btConstraintInfo2* info, int row, const btVector3& j1l, const btVector3& j1a,
              const btVector3& j2l, const btVector3& j2a, btScalar error, btScalar lo, btScalar hi) {
    // The solver's arrays are strided: rowskip scalars lie between one row and the next.
    const int s = row * info->rowskip;
    for (int k = 0; k < 3; ++k) {
        info->m_J1linearAxis[s + k] = j1l[k];
        info->m_J1angularAxis[s + k] = j1a[k];
        info->m_J2linearAxis[s + k] = j2l[k];
        info->m_J2angularAxis[s + k] = j2a[k];
    }
    // The solver seeks J v = error, so the error is a velocity; lo and hi bound the impulse.
    info->m_constraintError[s] = error;
    info->cfm[s] = 0;
    info->m_lowerLimit[s] = lo;
    info->m_upperLimit[s] = hi;
}

// Inverts J M^-1 J^T, the pair's resistance to an impulse along the row. Masses 2 and 3 pushed
// through their centres give 1 / (1/2 + 1/3) = 1.2. Two immovable bodies give 0, for which
// springImpulse returns no impulse.
btScalar effectiveMass(const btRigidBody& a, const btRigidBody& b, const btVector3& j1l, const btVector3& j1a,
                       const btVector3& j2l, const btVector3& j2a) {
    const btScalar inv = a.getInvMass() * j1l.length2() + j1a.dot(a.getInvInertiaTensorWorld() * j1a) +
                         b.getInvMass() * j2l.length2() + j2a.dot(b.getInvInertiaTensorWorld() * j2a);
    return inv > SIMD_EPSILON ? 1 / inv : 0;
}

// A row that applies exactly `impulse` along J (the solver clamps to [impulse, impulse]).
void writeImpulseRow(btTypedConstraint::btConstraintInfo2* info, int row, const btVector3& j1l,
                     const btVector3& j1a, const btVector3& j2l, const btVector3& j2a, btScalar impulse) {
    writeRow(info, row, j1l, j1a, j2l, j2a, 0, impulse, impulse);
}

}  // namespace

btScalar springImpulse(btScalar m, btScalar h, btScalar k, btScalar c, btScalar x, btScalar v, btScalar vt) {
    // Solving the implicit step for v' adds the stiffness and damping terms to the mass, which
    // tames stiff springs. With m = 1, h = 0.1, k = 100, x = 1 and the rest 0 the impulse is -0.1
    // * 100 / 2 = -5, where an explicit spring would give -10.
    const btScalar denom = m + h * h * k + h * c;
    // The negated comparisons also catch NaN.
    if (!(m > 0) || !(denom > 0)) return 0;
    return -h * m * (k * x + (h * k + c) * v - c * vt) / denom;
}

// ---------------------------------------------------------------------------------------------
// DriveConstraint

namespace {

// How much of a limit violation is taken back per step.
constexpr btScalar kLimitErp = 0.5f;

// Two one-sided rows keeping x within [lo, hi]. Each lets the joint run up to its limit within the
// step but not past it, and pushes back what is already past. J v is -dx/dt.
int writeLimitRows(btTypedConstraint::btConstraintInfo2* info, int row, const btVector3& j1l,
                   const btVector3& j1a, const btVector3& j2l, const btVector3& j2a, btScalar x, btScalar v,
                   const DriveConstraint::Limit& l) {
    const btScalar fps = info->fps;
    // Turns a gap into the speed that closes it in one step. At 50 steps a second, 0.02 of room
    // allows speed 1, while 0.02 of violation asks for 0.5 back.
    const auto reach = [&](btScalar d) { return (d < 0 ? kLimitErp * d : d) * fps; };
    btScalar slowest = -reach(x - l.lo);
    // Bounce applies only if this step's motion would cross the limit. Arriving at v = -4 with
    // bounce 0.5 raises the least allowed speed to 2.
    if (l.bounce > 0 && v < 0 && x - l.lo < -v / fps) slowest = std::max(slowest, -l.bounce * v);
    // dx/dt >= slowest reads J v <= -slowest here. An impulse of at most zero can only push x up,
    // so the row never pulls the joint toward its limit.
    writeRow(info, row++, j1l, j1a, j2l, j2a, -slowest, -SIMD_INFINITY, 0);
    btScalar fastest = reach(l.hi - x);
    if (l.bounce > 0 && v > 0 && l.hi - x < v / fps) fastest = std::min(fastest, -l.bounce * v);
    writeRow(info, row++, j1l, j1a, j2l, j2a, -fastest, 0, SIMD_INFINITY);
    return row;
}

}  // namespace

DriveConstraint::DriveConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                 const btTransform& frameB)
    : btGeneric6DofSpring2Constraint(a, b, frameA, frameB, RO_XYZ) {
    // Locked axes take back more of their error per step than Bullet's default.
    for (int axis = 0; axis < 6; ++axis) setParam(BT_CONSTRAINT_STOP_ERP, 0.6f, axis);
}

void DriveConstraint::setMotion(int axis, ConfigurableJointMotion m, float lo, float hi, float bounce) {
    const bool ours = axis < 4;
    // Locked and Free store a disabled limit, so an earlier Limited setting leaves no rows behind.
    if (ours)
        limits[static_cast<size_t>(axis)] = {m == ConfigurableJointMotion::Limited, std::min(lo, hi),
                                             std::max(lo, hi), bounce};
    switch (m) {
        case ConfigurableJointMotion::Locked:
            setLimit(axis, 0, 0);
            break;
        case ConfigurableJointMotion::Limited:
            if (ours) {
                // Bullet's own limit is freed so that only writeLimitRows acts on this axis.
                setLimit(axis, 1, -1);
            } else {
                // Only hi counts for the turns about y and z: 0.5 and -0.5 both give [-0.5, 0.5].
                setLimit(axis, -std::fabs(hi), std::fabs(hi));
                setBounce(axis, bounce);
            }
            break;
        case ConfigurableJointMotion::Free:
            // Bullet reads a lower limit above the upper one as free.
            setLimit(axis, 1, -1);
            break;
    }
}

// Bullet sizes its row storage from this count before it calls getInfo2, which must write exactly
// as many rows. The enabled flags must not change between the two calls.
void DriveConstraint::getInfo1(btConstraintInfo1* info) {
    btGeneric6DofSpring2Constraint::getInfo1(info);
    baseRows_ = info->m_numConstraintRows;
    for (const Limit& l : limits)
        if (l.enabled) info->m_numConstraintRows += 2;
    for (const Drive& d : drives)
        if (d.enabled) ++info->m_numConstraintRows;
    if (motor.enabled) ++info->m_numConstraintRows;
}

void DriveConstraint::getInfo2(btConstraintInfo2* info) {
    btGeneric6DofSpring2Constraint::getInfo2(info);
    const btRigidBody& a = getRigidBodyA();
    const btRigidBody& b = getRigidBodyB();
    const btScalar h = 1 / info->fps;
    const btTransform& fa = m_calculatedTransformA;
    const btTransform& fb = m_calculatedTransformB;
    const btVector3 zero(0, 0, 0);
    // Our rows follow Bullet's. With five locked axes and a limited, motorised turn, Bullet fills
    // rows 0 to 4, the limit takes 5 and 6, and the motor 7.
    int row = baseRows_;
    // Linear rows: x is B's offset along A's axis.
    const btVector3 relA = fa.getOrigin() - a.getCenterOfMassPosition();
    const btVector3 relB = fb.getOrigin() - b.getCenterOfMassPosition();
    for (int i = 0; i < 3; ++i) {
        const Limit& l = limits[static_cast<size_t>(i)];
        const Drive& d = drives[static_cast<size_t>(i)];
        if (!l.enabled && !d.enabled) continue;
        const btVector3 ax = fa.getBasis().getColumn(i);
        // An impulse at the anchor also turns each body, by its lever arm crossed with the axis.
        const btVector3 j1a = relA.cross(ax), j2a = -relB.cross(ax);
        const btScalar x = m_calculatedLinearDiff[i];
        const btScalar v = ax.dot(b.getVelocityInLocalPoint(relB) - a.getVelocityInLocalPoint(relA));
        if (l.enabled) row = writeLimitRows(info, row, ax, j1a, -ax, j2a, x, v, l);
        if (d.enabled) {
            const btScalar m = effectiveMass(a, b, ax, j1a, -ax, j2a);
            btScalar impulse = springImpulse(m, h, d.spring, d.damper, x - d.target, v, d.targetVelocity);
            // The force cap becomes an impulse cap: maxForce 100 at h = 0.02 allows 2. maxForce
            // must not be negative, as std::clamp needs its bounds in order.
            impulse = std::clamp(impulse, -d.maxForce * h, d.maxForce * h);
            // Negated because a positive row impulse pushes B against ax and lowers x, while
            // springImpulse counts raising x as positive.
            writeImpulseRow(info, row++, ax, j1a, -ax, j2a, -impulse);
        }
    }
    // The turn about A's x axis.
    const btVector3 ax = fa.getBasis().getColumn(0);
    const btScalar w = ax.dot(b.getAngularVelocity() - a.getAngularVelocity());
    const btScalar turn = twist();
    if (const Limit& l = limits[3]; l.enabled)
        row = writeLimitRows(info, row, zero, ax, zero, -ax, turn, w, l);
    if (const Drive& d = drives[3]; d.enabled) {
        const btScalar m = effectiveMass(a, b, zero, ax, zero, -ax);
        // The wrapped error takes the short way round: a turn of 3 with target -3 gives 6 - 2pi,
        // about -0.28, so the spring drives on through pi, not back through zero.
        btScalar impulse =
            springImpulse(m, h, d.spring, d.damper, wrapAngle(turn - d.target), w, d.targetVelocity);
        impulse = std::clamp(impulse, -d.maxForce * h, d.maxForce * h);
        writeImpulseRow(info, row++, zero, ax, zero, -ax, -impulse);
    }
    if (motor.enabled) {
        const btScalar most = std::max(motor.maxForce, 0.0f) * h;
        // With freeSpin one bound drops to zero: at target 5 and speed 8, braking would need a
        // positive impulse, so the motor lets the joint coast.
        btScalar lo = -most, hi = most;
        // A negative row impulse speeds the turn up in the positive sense.
        if (motor.freeSpin) (motor.targetVelocity >= 0 ? hi : lo) = 0;
        writeRow(info, row++, zero, ax, zero, -ax, -motor.targetVelocity, lo, hi);
    }
}

// Keeps only the part of the relative rotation about x; a quarter turn has x = w, giving 2 * pi/4
// = pi/2. A negated quaternion means the same rotation but shifts the result by 2pi, which
// wrapAngle removes.
btScalar DriveConstraint::twist() const {
    const btQuaternion qa = (getRigidBodyA().getCenterOfMassTransform() * m_frameInA).getRotation();
    const btQuaternion qb = (getRigidBodyB().getCenterOfMassTransform() * m_frameInB).getRotation();
    const btQuaternion rel = qa.inverse() * qb;
    return wrapAngle(2 * std::atan2(rel.x(), rel.w()));
}

btScalar DriveConstraint::twistVelocity() const {
    const btVector3 ax =
        (getRigidBodyA().getCenterOfMassTransform().getBasis() * m_frameInA.getBasis()).getColumn(0);
    return ax.dot(getRigidBodyB().getAngularVelocity() - getRigidBodyA().getAngularVelocity());
}

// The transpose inverts a pure rotation. If A's x axis points along world y, B one metre up world
// y gives (1, 0, 0).
btVector3 DriveConstraint::offset() const {
    const btTransform ta = getRigidBodyA().getCenterOfMassTransform() * m_frameInA;
    const btTransform tb = getRigidBodyB().getCenterOfMassTransform() * m_frameInB;
    return ta.getBasis().transpose() * (tb.getOrigin() - ta.getOrigin());
}

// ---------------------------------------------------------------------------------------------
// DistanceSpringConstraint

DistanceSpringConstraint::DistanceSpringConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA,
                                                   const btVector3& pivotB)
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), pivotA_(pivotA), pivotB_(pivotB) {}

// The row is reserved even while the anchors are within range; getInfo2 then fills it with a zero
// impulse.
void DistanceSpringConstraint::getInfo1(btConstraintInfo1* info) {
    info->m_numConstraintRows = 1;
    info->nub = 0;
}

void DistanceSpringConstraint::getInfo2(btConstraintInfo2* info) {
    const btRigidBody& a = getRigidBodyA();
    const btRigidBody& b = getRigidBodyB();
    const btVector3 pa = a.getCenterOfMassTransform() * pivotA_;
    const btVector3 pb = b.getCenterOfMassTransform() * pivotB_;
    const btVector3 d = pb - pa;
    const btScalar len = d.length();
    // Coinciding anchors give no direction, so the last good one is kept; a minimum distance can
    // then still push them apart.
    if (len > 1e-6f) lastDirection_ = d / len;
    const btVector3 n = lastDirection_;
    const btScalar lo = std::min(minDistance, maxDistance), hi = std::max(minDistance, maxDistance);
    // Signed distance outside the range: with limits 1 and 2, a length of 2.5 gives 0.5 and pulls,
    // 0.6 gives -0.4 and pushes, and 1.5 gives 0.
    const btScalar x = len < lo ? len - lo : (len > hi ? len - hi : 0);
    const btVector3 relA = pa - a.getCenterOfMassPosition();
    const btVector3 relB = pb - b.getCenterOfMassPosition();
    const btVector3 j1a = relA.cross(n), j2a = -relB.cross(n);
    btScalar impulse = 0;
    if (x != 0) {
        const btScalar v = n.dot(b.getVelocityInLocalPoint(relB) - a.getVelocityInLocalPoint(relA));
        const btScalar m = effectiveMass(a, b, n, j1a, -n, j2a);
        impulse = springImpulse(m, 1 / info->fps, spring, damper, x, v, 0);
    }
    writeImpulseRow(info, 0, n, j1a, -n, j2a, -impulse);
}

btScalar DistanceSpringConstraint::distance() const {
    const btVector3 pa = getRigidBodyA().getCenterOfMassTransform() * pivotA_;
    const btVector3 pb = getRigidBodyB().getCenterOfMassTransform() * pivotB_;
    return (pb - pa).length();
}

}  // namespace rut::detail
