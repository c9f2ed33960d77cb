#pragma once
#include "platform/fx/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// A mud spatter on the car: once mud shows it, it hides itself again about 5 s later.
class MudPieces : public rut::Component {
    RUT_COMPONENT(MudPieces)
public:
    static constexpr int kCheckEvery = 40;  // frames; the spatter is not looked at every frame
    static constexpr float kShowFor = 5;

    rut::Ref<rut::MeshRenderer> rd;
    bool oldRendererStat = false;

    void onStart() override;
    void onFrame() override;
    void CloseMud();

private:
    rut::Routine closeMudLater();
};
