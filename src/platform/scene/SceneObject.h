#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace rut {

class Scene;
class Engine;

// A node of a scene: name, layer (0 to 31), active flag, one transform, components.
class SceneObject : public Lifetime {
public:
    std::string name;

    // A new object in the engine's active scene (or `scene`), active, at the origin.
    static SceneObject& create(std::string name, Transform* parent = nullptr);
    static SceneObject& createIn(Scene& scene, std::string name, Transform* parent = nullptr);
    // For loaders: an object whose hooks wait until Engine::awaken() runs on its tree.
    static SceneObject& createDormant(Scene& scene, std::string name, Transform* parent = nullptr);

    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    template <class T, class... A>
    T& addComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        detail::describeComponent<T>(*c);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // Adds a component created elsewhere (the type registry).
    Component& addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = detail::componentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = detail::componentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object included.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (auto* t = ch->object().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->object().getComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls fn on each live, enabled component of an active object; a throwing hook is logged
    // with the object's name and does not stop the others.
    void forEachActiveComponent(const std::function<void(Component&)>& fn);

    bool destroyRequested() const { return destroyRequested_; }

    // Keeps this object (and its children) alive across scene loads. Only roots can survive;
    // a child is detached first.
    void markSurviveLoads();

private:
    friend class Engine;
    friend class Transform;
    friend class Scene;
    SceneObject(Scene& scene, std::string name);

    Component& attach(std::unique_ptr<Component> c);
    void onParentChanged();
    void refreshActive(bool parentActive);
    int rootIndex() const;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : getComponents<T>()) out.push_back(t);
        for (Transform* ch : transform_.children()) ch->object().collectInChildren<T>(out, includeInactive);
    }

    Scene* scene_;
    size_t sceneSlot_ = 0;  // place in its scene's list
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool dormant_ = false;  // being built from data: hooks wait until the whole tree exists
    bool destroyRequested_ = false;
};

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const {
    return object_->getComponentInParent<T>();
}

}  // namespace rut
