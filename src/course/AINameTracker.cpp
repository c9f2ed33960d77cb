#include "course/AINameTracker.h"

#include "game/MainManager.h"
#include "platform/data/Reflect.h"
#include "platform/fx/Camera.h"
#include "platform/scene/SceneObject.h"

void AINameTracker::reflect(rut::TypeBuilder<AINameTracker>& t) {
    t.field("myText", &AINameTracker::myText).field("myFlag", &AINameTracker::myFlag);
}

void AINameTracker::onEnable() {
    const MainManager* mm = MainManager::instance.get();
    if (!mm) return;
    if (myText) myText->text = mm->currentAiName;
    if (myFlag) myFlag->sprite = mm->currentAiFlag;
}

void AINameTracker::onLateFrame() {
    const rut::Camera* cam = rut::Camera::main();
    if (!cam) return;
    const rut::Vector3 toCamera = cam->transform().position() - transform().position();
    const float yaw = rut::Quaternion::lookRotation(toCamera, rut::Vector3::up()).eulerAngles().y;
    transform().setRotation(rut::Quaternion::euler(0, yaw, 0));
}
