#include "course/MudPieces.h"

#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

void MudPieces::reflect(rut::TypeBuilder<MudPieces>&) {}

void MudPieces::onStart() { rd = getComponent<rut::MeshRenderer>(); }

void MudPieces::onFrame() {
    if (rut::Time::gameFrameCount() % kCheckEvery != 0) return;
    const bool shown = rd && rd->enabled();
    if (!oldRendererStat && shown) startRoutine(closeMudLater());
    oldRendererStat = shown;
}

void MudPieces::CloseMud() {
    if (rd) rd->setEnabled(false);
    // Hidden now: mud that shows the spatter again before the next check must start a new timer,
    // or the spatter would stay on for good.
    oldRendererStat = false;
}

rut::Routine MudPieces::closeMudLater() {
    co_await rut::seconds(kShowFor);
    CloseMud();
}
