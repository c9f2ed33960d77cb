/*
 * Creates scene objects and keeps their effective active state in step with their own flag and
 * their ancestors. Ordinary creation, setActive and reparenting all lead to refreshActive, which
 * runs the component hooks on a change and walks down to the children. Dormant objects stop that
 * walk. Hooks can change the object while it is being refreshed, so the loops re-read its state as
 * they go.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace rut {

SceneObject::SceneObject(Scene& scene, std::string n)
    : name(std::move(n)), scene_(&scene), transform_(*this) {}

SceneObject::~SceneObject() {
    transform_.kill();
    // Refs to this object read as empty from here on, before the components are destroyed as
    // members after this body.
    endLifetime();
}

SceneObject& SceneObject::create(std::string name, Transform* parent) {
    Engine& e = Engine::current();
    Scene& s = parent ? *parent->object().scene() : e.activeScene();
    return createIn(s, std::move(name), parent);
}

SceneObject& SceneObject::createIn(Scene& scene, std::string name, Transform* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(scene, std::move(name)));
    SceneObject& ref = *obj;
    scene.add(std::move(obj));
    if (Engine* e = Engine::currentOrNull()) ++e->objectsChanged_;
    if (parent) {
        // setParent ends in onParentChanged, which refreshes the active state, so only a root
        // needs the direct call. Passing false keeps the local pose, so the object starts at its
        // parent's origin.
        ref.transform_.setParent(parent, false);
    } else {
        ref.refreshActive(true);
    }
    return ref;
}

SceneObject& SceneObject::createDormant(Scene& scene, std::string name, Transform* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(scene, std::move(name)));
    SceneObject& ref = *obj;
    // Must be set before setParent, whose refreshActive could otherwise activate the object at
    // once.
    ref.dormant_ = true;
    scene.add(std::move(obj));
    if (Engine* e = Engine::currentOrNull()) ++e->objectsChanged_;
    if (parent) ref.transform_.setParent(parent, false);
    return ref;
}

void SceneObject::setLayer(int layer) {
    const int l = std::clamp(layer, 0, 31);
    if (l == layer_) return;
    layer_ = l;
    transform_.markTreeChanged();
}

void SceneObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    Transform* p = transform_.parent();
    refreshActive(p ? p->object().activeInHierarchy_ : true);
}

// Brings activeInHierarchy (and the enable/disable hooks) in line with this object's flag and its
// parent's state, then does the same for the children.
void SceneObject::refreshActive(bool parentActive) {
    if (dormant_) return;
    bool now = parentActive && activeSelf_ && !destroyRequested_;
    Engine* e = Engine::currentOrNull();
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (e) {
            if (now) {
                // Index loop: a hook may add components to this object.
                for (size_t i = 0; i < components_.size(); ++i) {
                    Component& c = *components_[i];
                    if (c.destroyed_) continue;
                    if (!c.created_) {
                        // Set before the call, so a hook that switches the object off and on again
                        // doesn't get onCreate twice.
                        c.created_ = true;
                        Engine::safeCall(c, "onCreate", [&] { c.onCreate(); });
                    }
                    // onCreate may have deactivated the object; the nested refresh has then
                    // already done its leave pass, and entering here would leave the component
                    // enabled on an inactive object.
                    if (c.enabled_ && activeInHierarchy_) e->enterEnabled(c);
                }
            } else {
                for (size_t i = 0; i < components_.size(); ++i) e->leaveEnabled(*components_[i]);
                e->stopRoutinesOf(*this);
            }
        }
    }
    // Copy: a hook may reparent.
    auto kids = transform_.children();
    // Children are visited even when this object's state didn't change, and get the current field
    // rather than `now`, which a hook may have outdated.
    for (Transform* t : kids) t->object().refreshActive(activeInHierarchy_);
}

Component& SceneObject::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.object_ = this;
    if (ref.typeIndex_ == detail::kNoComponentType) {
        // Made elsewhere as some other static type: its hooks are not known, so all are called.
        ref.typeIndex_ = detail::componentTypeIndex(typeid(ref), 0, false);
        ref.hooks_ = detail::componentTypeHooks(ref.typeIndex_);
    }
    components_.push_back(std::move(c));
    if (Engine* e = Engine::currentOrNull()) {
        e->registerComponent(ref);
        if (activeInHierarchy_ && !dormant_) {
            ref.created_ = true;
            Engine::safeCall(ref, "onCreate", [&] { ref.onCreate(); });
            if (ref.enabled_ && activeInHierarchy_ && !ref.destroyed_) e->enterEnabled(ref);
        }
    }
    return ref;
}

void SceneObject::onParentChanged() {
    Transform* p = transform_.parent();
    if (p && p->object().scene_ != scene_) {
        if (Engine* e = Engine::currentOrNull()) e->moveToScene(*this, *p->object().scene_);
    }
    refreshActive(p ? p->object().activeInHierarchy_ : true);
}

int SceneObject::rootIndex() const {
    int i = 0;
    // Counts the roots ahead of this one, passing over holes and children: in [root A, child of A,
    // null, root B], B gets 1.
    for (auto& o : scene_->objects_) {
        if (!o) continue;
        if (o.get() == this) return i;
        if (!o->transform_.parent()) ++i;
    }
    return i;
}

void SceneObject::markSurviveLoads() {
    Engine& e = Engine::current();
    // Detaching doesn't change the scene, because onParentChanged moves an object only to a
    // parent's scene; hence the explicit move below.
    if (transform_.parent()) transform_.setParent(nullptr, true);
    if (scene_ != &e.survivorScene()) e.moveToScene(*this, e.survivorScene());
}

void SceneObject::forEachActiveComponent(const std::function<void(Component&)>& fn) {
    if (!activeInHierarchy_) return;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroyed_ || !c.enabledState_) continue;
        fn(c);
    }
}

}  // namespace rut
