#include "platform/anim/Animator.h"

#include "platform/data/Reflect.h"

namespace rut {

void Animator::reflect(TypeBuilder<Animator>& t) {
    t.field("speed", &Animator::speed);
}

void registerAnimTypes() {
    TypeRegistry::instance().add<Animator>();
}

}  // namespace rut
