#include "platform/scene/Component.h"

#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace rut {

Component::~Component() { endLifetime(); }

Transform& Component::transform() const { return object_->transform(); }

const std::string& Component::name() const { return object_->name; }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    Engine* e = Engine::currentOrNull();
    if (!e || !created_ || destroyed_) return;
    if (on && object_->activeInHierarchy()) e->enterEnabled(*this);
    else if (!on) e->leaveEnabled(*this);
}

bool Component::isActiveAndEnabled() const { return enabledState_; }

RoutineId Component::startRoutine(Routine routine) { return Engine::current().startRoutine(*this, std::move(routine)); }

void Component::stopRoutine(RoutineId id) { Engine::current().stopRoutine(id); }

void Component::stopAllRoutines() { Engine::current().stopRoutines(*this); }

}  // namespace rut
