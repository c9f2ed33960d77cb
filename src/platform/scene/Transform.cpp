/*
 * Maintains the transform tree: local position, rotation and scale are stored, and world values
 * are computed on request by walking the parent chain. World setters convert to local values and
 * go through the local setters, which stamp the change. Stamps come from one rising counter, so
 * comparing them shows which change came later. Child lists keep null holes where children left,
 * and each child records its slot there.
 */
#include "platform/scene/Transform.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Assert.h"
#include "platform/scene/SceneObject.h"

namespace rut {
namespace {
uint64_t nextStamp() {
    static uint64_t counter = 0;
    return ++counter;
}
// An axis scaled to zero gives 0 instead of infinity or NaN: (6, 4, 5) by (2, 0, 5) is (3, 0, 1).
Vector3 safeDivide(const Vector3& v, const Vector3& s) {
    auto d = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

// Ancestors get the new treeStamp_, but descendants are not visited; they find the move through
// hierarchyChangeStamp, which looks upward.
void Transform::touch() {
    stamp_ = nextStamp();
    stampTree(stamp_);
}

void Transform::stampTree(uint64_t stamp) {
    for (Transform* t = this; t; t = t->parent_) t->treeStamp_ = stamp;
}

void Transform::markTreeChanged() { stampTree(nextStamp()); }

void Transform::setLocalPosition(const Vector3& p) {
    localPosition_ = p;
    touch();
}
void Transform::setLocalRotation(const Quaternion& q) {
    localRotation_ = q.normalized();
    touch();
}
void Transform::setLocalScale(const Vector3& s) {
    localScale_ = s;
    touch();
}

// Scale, then rotation, then translation, then the same in the parent. With scale 2, no rotation
// and position (10, 0, 0), the point (1, 0, 0) becomes (12, 0, 0) in the parent's space.
Vector3 Transform::transformPoint(const Vector3& p) const {
    Vector3 v = localRotation_ * Vector3::scale(localScale_, p) + localPosition_;
    return parent_ ? parent_->transformPoint(v) : v;
}

Vector3 Transform::inverseTransformPoint(const Vector3& p) const {
    Vector3 v = parent_ ? parent_->inverseTransformPoint(p) : p;
    return safeDivide(Quaternion::inverse(localRotation_) * (v - localPosition_), localScale_);
}

Vector3 Transform::transformVector(const Vector3& v) const {
    Vector3 r = localRotation_ * Vector3::scale(localScale_, v);
    return parent_ ? parent_->transformVector(r) : r;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(const Vector3& p) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quaternion& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(parent_ ? Quaternion::inverse(parent_->rotation()) * q : q);
}

void Transform::setPositionAndRotation(const Vector3& p, const Quaternion& q) {
    setPosition(p);
    setRotation(q);
}

void Transform::translate(const Vector3& delta, bool worldSpace) {
    setPosition(position() + (worldSpace ? delta : transformDirection(delta)));
}

void Transform::rotate(const Vector3& e, bool worldSpace) {
    Quaternion q = Quaternion::euler(e);
    // Multiplying on the left turns about the world axes, on the right about the transform's own
    // axes.
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(localRotation_ * q);
}

void Transform::lookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 dir = worldPoint - position();
    if (dir.sqrMagnitude() < 1e-12f) return;
    setRotation(Quaternion::lookRotation(dir, worldUp));
}

void Transform::detachFromParent() {
    if (!parent_) return;
    // What it leaves has changed too.
    parent_->stampTree(nextStamp());
    Transform& p = *parent_;
    RUT_ASSERT(slot_ < p.children_.size() && p.children_[slot_] == this,
               "a child is at its slot in its parent's list");
    // A null keeps the siblings' slots valid. Removing B from [A, B, C] leaves [A, null, C];
    // removing C then trims both nulls, leaving [A].
    p.children_[slot_] = nullptr;
    ++p.holes_;
    while (!p.children_.empty() && !p.children_.back()) {
        p.children_.pop_back();
        --p.holes_;
    }
    parent_ = nullptr;
}

void Transform::closeHoles() const {
    RUT_ASSERT(static_cast<size_t>(std::count(children_.begin(), children_.end(), nullptr)) == holes_,
               "a transform counts the holes in its list of children");
    std::erase(children_, nullptr);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->slot_ = i;
    holes_ = 0;
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Refuse cycles: a transform cannot become a child of its own descendant.
    for (Transform* t = newParent; t; t = t->parent_)
        if (t == this) return;
    // Read before detaching, since these depend on the old parent chain.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    detachFromParent();
    parent_ = newParent;
    if (parent_) {
        slot_ = parent_->children_.size();
        parent_->children_.push_back(this);
    }
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        localScale_ = parent_ ? safeDivide(ws, parent_->lossyScale()) : ws;
    }
    touch();
    // Comes last because it can move the object to another scene and run hooks, which then find
    // the new parent and pose in place.
    owner_->onParentChanged();
}

Transform* Transform::getChild(int i) const {
    if (i < 0 || i >= childCount()) return nullptr;
    return children()[static_cast<size_t>(i)];
}

int Transform::siblingIndex() const {
    if (!parent_) return owner_->rootIndex();
    parent_->children();
    // A slot equals the sibling index only in a list without holes: in [A, null, B], B has slot 2
    // but index 1.
    return static_cast<int>(slot_);
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    parent_->children();
    auto& s = parent_->children_;
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(slot_));
    // Clamped after the removal: with three children, 9 becomes 2, the last place.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
    // Called for its renumbering: the erase and insert can shift the slots of other children.
    parent_->closeHoles();
}

void Transform::setAsLastSibling() {
    if (parent_) setSiblingIndex(parent_->childCount());
}

Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children()) {
            if (c->object().name == part) {
                next = c;
                break;
            }
        }
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// Moving an ancestor moves this transform too, so the latest stamp on the chain counts: own stamp
// 3 under a parent stamped 7 gives 7.
uint64_t Transform::hierarchyChangeStamp() const {
    uint64_t s = stamp_;
    for (const Transform* t = parent_; t; t = t->parent_) s = std::max(s, t->stamp_);
    return s;
}

}  // namespace rut
