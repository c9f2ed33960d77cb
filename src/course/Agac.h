#pragma once
#include "platform/scene/Component.h"

// A tree whose direct children are kinematic pieces: the car bursts it into falling pieces.
class Agac : public rut::Component {
    RUT_COMPONENT(Agac)
public:
    static constexpr float kPiecesJoinCarAfter = 1;  // seconds

    bool kirik = false;

    void onTriggerEnter(rut::Collider& other) override;

private:
    rut::Routine piecesToCarLayer();
};
