#include "course/AINameTracker.h"

#include "game/MainManager.h"
#include "platform/data/Reflect.h"
#include "platform/fx/Camera.h"
#include "platform/scene/SceneObject.h"

void AINameTracker::reflect(rut::TypeBuilder<AINameTracker>& t) {
    t.field("myText", &AINameTracker::myText).field("myFlag", &AINameTracker::myFlag);
}

void AINameTracker::onEnable() {
    copyDrawn();
    copiedInRun_ = false;
}

void AINameTracker::copyDrawn() {
    const MainManager* mm = MainManager::instance.get();
    if (!mm) return;
    if (myText) myText->text = mm->currentAiName;
    if (myFlag) myFlag->sprite = mm->currentAiFlag;
}

void AINameTracker::showParts(bool on) {
    if (myText && &myText->object() != &object()) myText->object().setActive(on);
    if (myFlag && &myFlag->object() != &object()) myFlag->object().setActive(on);
    shown_ = on;
}

void AINameTracker::onLateFrame() {
    // The tag is made with the rival's car, before the run draws its name: it takes the drawn one
    // when the run shows it, and hides once the run has ended.
    if (const MainManager* mm = MainManager::instance.get()) {
        const bool running = mm->gameStarted;
        if (running && !copiedInRun_) {
            copyDrawn();
            copiedInRun_ = true;
        }
        if (!running) copiedInRun_ = false;
        if (running != shown_) showParts(running);
    }
    const rut::Camera* cam = rut::Camera::main();
    if (!cam) return;
    const rut::Vector3 toCamera = cam->transform().position() - transform().position();
    const float yaw = rut::Quaternion::lookRotation(toCamera, rut::Vector3::up()).eulerAngles().y;
    transform().setRotation(rut::Quaternion::euler(0, yaw, 0));
}
