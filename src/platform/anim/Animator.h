#pragma once
#include "platform/scene/Component.h"

namespace rut {

// Plays an animation clip on an object tree at a playback speed.
class Animator : public Component {
    RUT_COMPONENT(Animator)
public:
    float speed = 1;
};

void registerAnimTypes();

}  // namespace rut
