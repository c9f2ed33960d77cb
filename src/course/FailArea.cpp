#include "course/FailArea.h"

#include "course/CourseCar.h"
#include "game/MainManager.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "ui/FxMngr.h"
#include "ui/SoundMngr.h"
#include "vehicle/CarCameraScript.h"

void FailArea::reflect(rut::TypeBuilder<FailArea>&) {}

void FailArea::onTriggerEnter(rut::Collider& other) {
    if (once1 || !course::isPlayerCarPart(other)) return;
    once1 = true;
    // The impact: debris and dust where the car went in, a thud, the camera knocked.
    FxMngr::Burst(FxKind::Crash, other.transform().position());
    SoundMngr::Play("crash");
    CarCameraScript::Shake(0.5f, 0.6f);
    if (MainManager* mm = MainManager::instance.get()) mm->GameFail(false);
}
