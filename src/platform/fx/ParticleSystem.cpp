#include "platform/fx/ParticleSystem.h"

#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

namespace rut {

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
    t.field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("emissionRate", &ParticleSystem::emissionRate);
}

void ParticleSystem::onCreate() {
    if (playOnAwake) play();
}

void ParticleSystem::play() {
    playing_ = true;
    elapsed_ = 0;
    ++playCount_;
}

void ParticleSystem::stop() {
    playing_ = false;
}

void ParticleSystem::emit(int count) {
    emitted_ += count > 0 ? count : 0;
}

void ParticleSystem::onFrame() {
    if (!playing_) return;
    elapsed_ += Time::deltaTime();
    if (!looping && elapsed_ >= duration) playing_ = false;
}

void registerFxTypes() {
    TypeRegistry::instance().add<ParticleSystem>();
}

}  // namespace rut
