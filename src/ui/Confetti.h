#pragma once
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// A burst of confetti over the screen each time its object is shown (the win panel): coloured
// pieces thrown up from the bottom edge, tumbling down under gravity, gone after a few seconds.
// The pieces live under one child, "Confetti", and take no pointer input.
class Confetti : public rut::Component {
    RUT_COMPONENT(Confetti)
public:
    int count = 70;
    float lifetime = 3.0f;

    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

private:
    struct Piece {
        rut::Ref<rut::SceneObject> obj;
        rut::Vector2 velocity;
        float spin = 0;
    };
    rut::Ref<rut::SceneObject> root_;
    std::vector<Piece> pieces_;
    float age_ = 0;
    void clear();
};
