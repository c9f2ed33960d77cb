#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Ref.h"

namespace rut {

class SceneObject;

// Place of a scene object: local position, rotation and scale relative to its parent.
class Transform : public Lifetime {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& object() const { return *owner_; }

    // Local placement.
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void setLocalPosition(const Vector3& p);
    void setLocalRotation(const Quaternion& q);
    void setLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(const Vector3& e) { setLocalRotation(Quaternion::euler(e)); }

    // World placement.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void setPosition(const Vector3& p);
    void setRotation(const Quaternion& q);
    void setPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(const Vector3& e) { setRotation(Quaternion::euler(e)); }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 transformPoint(const Vector3& p) const;
    Vector3 inverseTransformPoint(const Vector3& p) const;
    Vector3 transformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 inverseTransformDirection(const Vector3& d) const { return Quaternion::inverse(rotation()) * d; }
    // Like transformPoint without the translation: scale and rotation only.
    Vector3 transformVector(const Vector3& v) const;

    void translate(const Vector3& delta, bool worldSpace = false);
    void rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void lookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // With worldPositionStays the world placement is kept; otherwise the local one.
    void setParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children().size()); }
    Transform* getChild(int i) const;
    const std::vector<Transform*>& children() const {
        if (holes_) closeHoles();
        return children_;
    }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    // A child by name, or by a slash-separated path of names ("Wheels/FrontLeft").
    Transform* find(std::string_view path) const;
    Transform* root();
    bool isChildOf(const Transform& other) const;

    // Increases whenever this transform's local placement changes; physics compares it (with its
    // ancestors') to notice that game code moved a body.
    uint64_t changeStamp() const { return stamp_; }
    uint64_t hierarchyChangeStamp() const;
    // Increases whenever anything at or below this transform changes placement or parent, or its
    // object's layer changes: physics skips whole hierarchies that stood still.
    uint64_t treeChangeStamp() const { return treeStamp_; }
    // Marks a change that is not a placement (an object's layer) for treeChangeStamp().
    void markTreeChanged();

private:
    friend class SceneObject;
    friend class Engine;
    void touch();
    void stampTree(uint64_t stamp);
    void detachFromParent();
    void kill() { endLifetime(); }
    // A detached child leaves a hole in its parent's list, closed on the next look at the list:
    // a detach is then constant time, and a teardown of many children linear.
    void closeHoles() const;

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    mutable std::vector<Transform*> children_;  // nulls where children left, holes_ of them
    mutable size_t holes_ = 0;
    size_t slot_ = 0;  // this transform's place in its parent's children_
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    uint64_t stamp_ = 0;
    uint64_t treeStamp_ = 0;
};

}  // namespace rut
