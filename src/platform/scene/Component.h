#pragma once
#include <string>
#include <vector>

#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"

namespace rut {

class SceneObject;
class Transform;
class Engine;
struct Contact;
class Collider;
template <class T>
class TypeBuilder;

// Declares a component type for the type registry: its name and its field list (defined with
// `void T::reflect(rut::TypeBuilder<T>& t)` in the component's source file).
#define RUT_COMPONENT(T)                                                \
public:                                                                 \
    static constexpr const char* kTypeName = #T;                        \
    const char* typeName() const override { return kTypeName; }         \
    static void reflect(::rut::TypeBuilder<T>& t);                      \
                                                                        \
private:

// The same for plain records (catalogue entries, nested settings): fields only.
#define RUT_RECORD(T)                            \
    static constexpr const char* kTypeName = #T; \
    static void reflect(::rut::TypeBuilder<T>& t);

// Behaviour attached to a scene object. Override only the hooks needed; an inactive object or a
// disabled component gets no hooks (onCreate still runs once the object is first active).
class Component : public Lifetime {
public:
    Component() = default;
    ~Component() override;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

    // Starts a routine on this component: it runs at once up to its first wait.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // The registered type name (set by the type registry when data creates the component).
    virtual const char* typeName() const { return "Component"; }

    // Hooks.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onLateFrame() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onContactBegin(const Contact&) {}
    virtual void onContactStay(const Contact&) {}
    virtual void onContactEnd(const Contact&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onApplicationPause(bool) {}
    virtual void onApplicationFocus(bool) {}
    virtual void onApplicationQuit() {}

private:
    friend class SceneObject;
    friend class Engine;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;   // onCreate ran
    bool enabledState_ = false;  // between onEnable and onDisable
    bool started_ = false;
    bool pendingStart_ = false;
    bool destroyed_ = false;
    size_t registryIndex_ = 0;
};

}  // namespace rut
