#pragma once
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

// Recording aid: while `recorder` is on, the rival's parts copy the player car's parts at every
// physics step, so an animation recorder on the rival captures the player's drive.
class AIRecorder : public rut::Component {
    RUT_COMPONENT(AIRecorder)
public:
    std::vector<rut::Ref<rut::Transform>> meObjs;  // the player car's parts
    std::vector<rut::Ref<rut::Transform>> AiObjs;  // entry i copies meObjs[i]
    bool recorder = false;

    void onPhysicsStep() override;

private:
    bool shortReported_ = false;
};
