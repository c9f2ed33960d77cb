/*
 * Keeps a mutex-guarded table giving each described component type a dense index and a hook mask,
 * and defines the Component calls that need the full engine or object types. Cast tables are
 * indexed by the former, and handles() tests a component's copy of the latter. Enabling and
 * routines are passed to the current engine.
 */
#include "platform/scene/Component.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/core/Assert.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace rut {

namespace detail {
namespace {
struct ComponentTypes {
    std::mutex mutex;
    std::unordered_map<std::type_index, uint32_t> index;
    std::vector<uint32_t> hooks;
    std::vector<bool> hooksKnown;
};
ComponentTypes& componentTypes() {
    static ComponentTypes t;
    return t;
}
}  // namespace

uint32_t componentTypeIndex(const std::type_info& type, uint32_t hooks, bool hooksKnown) {
    auto& t = componentTypes();
    std::lock_guard lock(t.mutex);
    // An existing entry is left alone, so the offered size matters only for a new type: the first
    // gets 0, the second 1, matching its place in both vectors.
    auto [it, added] = t.index.emplace(std::type_index(type), static_cast<uint32_t>(t.hooks.size()));
    const uint32_t i = it->second;
    if (added) {
        t.hooks.push_back(hooksKnown ? hooks : kAllHooks);
        t.hooksKnown.push_back(hooksKnown);
    } else if (hooksKnown && !t.hooksKnown[i]) {
        // Replaces the kAllHooks given when the type was first met without its static type.
        t.hooks[i] = hooks;
        t.hooksKnown[i] = true;
    }
    RUT_ASSERT(!hooksKnown || t.hooks[i] == hooks,
               "a component type has the same hooks every time it is described");
    return i;
}

uint32_t componentTypeHooks(uint32_t index) {
    auto& t = componentTypes();
    std::lock_guard lock(t.mutex);
    RUT_ASSERT(index < t.hooks.size(), "a component type index is one the type registry gave out");
    return index < t.hooks.size() ? t.hooks[index] : kAllHooks;
}

size_t componentTypeCount() {
    auto& t = componentTypes();
    std::lock_guard lock(t.mutex);
    return t.hooks.size();
}
}  // namespace detail

Component::~Component() { endLifetime(); }

Transform& Component::transform() const { return object_->transform(); }

const std::string& Component::name() const { return object_->name; }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    Engine* e = Engine::currentOrNull();
    // With no engine, before creation or after destruction, only the flag changes and no hook
    // runs.
    if (!e || !created_ || destroyed_) return;
    if (on && object_->activeInHierarchy())
        e->enterEnabled(*this);
    else if (!on)
        e->leaveEnabled(*this);
}

bool Component::isActiveAndEnabled() const { return enabledState_; }

RoutineId Component::startRoutine(Routine routine) {
    return Engine::current().startRoutine(*this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) { Engine::current().stopRoutine(id); }

void Component::stopAllRoutines() { Engine::current().stopRoutines(*this); }

}  // namespace rut
