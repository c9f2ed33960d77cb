#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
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
#define RUT_COMPONENT(T)                                        \
public:                                                         \
    static constexpr const char* kTypeName = #T;                \
    const char* typeName() const override { return kTypeName; } \
    static void reflect(::rut::TypeBuilder<T>& t);              \
                                                                \
private:

// The same for plain records (catalogue entries, nested settings): fields only.
#define RUT_RECORD(T)                            \
    static constexpr const char* kTypeName = #T; \
    static void reflect(::rut::TypeBuilder<T>& t);

class Component;

namespace detail {
// The hooks the engine calls only on component types that override them.
enum HookBit : uint32_t {
    kPhysicsStepHook = 1u << 0,
    kFrameHook = 1u << 1,
    kLateFrameHook = 1u << 2,
    kContactBeginHook = 1u << 3,
    kContactStayHook = 1u << 4,
    kContactEndHook = 1u << 5,
    kTriggerEnterHook = 1u << 6,
    kTriggerStayHook = 1u << 7,
    kTriggerExitHook = 1u << 8,
    kAllHooks = (1u << 9) - 1,
};
inline constexpr uint32_t kNoComponentType = ~0u;

// A dense index for a concrete component type, with the hooks it overrides (kAllHooks when the
// type was never seen with its static type, so nothing is skipped by mistake).
uint32_t componentTypeIndex(const std::type_info& type, uint32_t hooks, bool hooksKnown);
uint32_t componentTypeHooks(uint32_t index);
size_t componentTypeCount();

template <class Sig>
using HookPtr = Sig Component::*;

// Whether T declares (or inherits from a class between it and Component) its own `hook`. An
// override T keeps private cannot be told apart here, so it counts as declared.
#define RUT_DECLARES_HOOK(T, hook, Sig)                                              \
    [] {                                                                             \
        if constexpr (requires { &T::hook; })                                        \
            return !std::is_same_v<decltype(&T::hook), ::rut::detail::HookPtr<Sig>>; \
        else                                                                         \
            return true;                                                             \
    }()

template <class T>
uint32_t hooksOf() {
    uint32_t m = 0;
    if (RUT_DECLARES_HOOK(T, onPhysicsStep, void())) m |= kPhysicsStepHook;
    if (RUT_DECLARES_HOOK(T, onFrame, void())) m |= kFrameHook;
    if (RUT_DECLARES_HOOK(T, onLateFrame, void())) m |= kLateFrameHook;
    if (RUT_DECLARES_HOOK(T, onContactBegin, void(const Contact&))) m |= kContactBeginHook;
    if (RUT_DECLARES_HOOK(T, onContactStay, void(const Contact&))) m |= kContactStayHook;
    if (RUT_DECLARES_HOOK(T, onContactEnd, void(const Contact&))) m |= kContactEndHook;
    if (RUT_DECLARES_HOOK(T, onTriggerEnter, void(Collider&))) m |= kTriggerEnterHook;
    if (RUT_DECLARES_HOOK(T, onTriggerStay, void(Collider&))) m |= kTriggerStayHook;
    if (RUT_DECLARES_HOOK(T, onTriggerExit, void(Collider&))) m |= kTriggerExitHook;
    return m;
}

// Gives a component made as a T its type index and hooks.
template <class T>
void describeComponent(Component& c);

// Whether a component is a T, worked out once per concrete type rather than on every look-up.
template <class T>
T* componentAs(Component* c);
}  // namespace detail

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

    // Whether this component's type overrides a hook (detail::HookBit): the engine calls the frame,
    // physics-step, contact and trigger hooks only where they do something.
    bool handles(uint32_t hookBits) const { return (hooks_ & hookBits) != 0; }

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
    template <class T>
    friend void detail::describeComponent(Component& c);
    template <class T>
    friend T* detail::componentAs(Component* c);

    SceneObject* object_ = nullptr;
    uint32_t typeIndex_ = detail::kNoComponentType;
    uint32_t hooks_ = detail::kAllHooks;
    // Places in the engine's per-hook lists: physics step, frame, late frame.
    size_t hookSlots_[3] = {0, 0, 0};
    bool enabled_ = true;
    bool created_ = false;       // onCreate ran
    bool enabledState_ = false;  // between onEnable and onDisable
    bool started_ = false;
    bool pendingStart_ = false;
    size_t startSlot_ = 0;  // where in the engine's pending starts
    bool destroyed_ = false;
    // Its place in the engine's registry; kNotRegistered when attached with no engine running.
    static constexpr size_t kNotRegistered = ~size_t{0};
    size_t registryIndex_ = kNotRegistered;
};

namespace detail {

template <class T>
void describeComponent(Component& c) {
    static const uint32_t index = componentTypeIndex(typeid(T), hooksOf<T>(), true);
    c.typeIndex_ = index;
    c.hooks_ = componentTypeHooks(index);
}

// Per T, by concrete type index: 0 not yet known, 1 a T, 2 not a T. Components live on the main
// thread, and so do these tables.
template <class T>
std::vector<uint8_t>& castTable() {
    static std::vector<uint8_t> table;
    return table;
}

template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);  // an interface beside Component: rare, left to the language
    } else {
        const uint32_t i = c->typeIndex_;
        if (i == kNoComponentType) return dynamic_cast<T*>(c);
        auto& table = castTable<T>();
        if (i >= table.size()) table.resize(componentTypeCount() > i ? componentTypeCount() : i + 1, 0);
        uint8_t& known = table[i];
        if (known == 0) known = dynamic_cast<T*>(c) ? 1 : 2;
        return known == 1 ? static_cast<T*>(c) : nullptr;
    }
}

}  // namespace detail

}  // namespace rut
