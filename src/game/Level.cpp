/*
 * Runs the track side of a race: each frame it moves the progress marker ahead of the car and
 * passes the marker's progress to a slider. OnLevelStarted looks up the scene objects that onFrame
 * needs; until it has run, myCar and myProjector are empty and onFrame skips both steps. The car's
 * position comes from CarManager and the slider from UIManager.
 */
#include "game/Level.h"

#include "course/Target.h"
#include "game/MainManager.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "ui/UIManager.h"
#include "vehicle/CarManager.h"

void Level::reflect(rut::TypeBuilder<Level>& t) {
    t.field("startPos", &Level::startPos)
        .field("finalPos", &Level::finalPos)
        .field("isAi", &Level::isAi)
        .field("enemyProjector", &Level::enemyProjector)
        .field("aiCarTransform", &Level::aiCarTransform)
        .field("clip", &Level::clip)
        .field("animatorOverrideController", &Level::animatorOverrideController)
        .field("fuelTimeMax", &Level::fuelTimeMax);
}

void Level::onStart() {
    // Overrides any value that the scene file gave isAi through reflect.
    isAi = false;
    spline = rut::Ref<rut::SplineComputer>(rut::Engine::current().findObjectOfType<rut::SplineComputer>());
}

void Level::OnLevelStarted() {
    auto& e = rut::Engine::current();
    myCar = rut::Ref<rut::SceneObject>(e.findObject("me"));
    enemyCar = rut::Ref<rut::SceneObject>(e.findObject("enemy"));
    // Stays empty when "me" is missing or has no projector; onFrame then leaves the slider alone.
    myProjector =
        rut::Ref<rut::SplineProjector>(myCar ? myCar->getComponent<rut::SplineProjector>() : nullptr);
    if (!myCar) rut::Log::error("Level: the scene has no object named \"me\"; progress cannot be measured");
    if (finalPos) {
        if (auto* target = finalPos->object().getComponent<Target>()) target->Init();
    }
}

void Level::onFrame() {
    MainManager* mm = MainManager::instance.get();
    if (myCar && mm) {
        if (CarManager* cm = CarManager::Instance.get(); cm && cm->carPosition) {
            rut::Transform& car = *cm->carPosition;
            // The marker sits 11 units in front of the car along its heading, so progress is
            // measured there and not at the car itself.
            myCar->transform().setPosition(car.position() + car.forward() * 11.0f);
        }
    }
    if (mm && !mm->fastStart)
        if (UIManager* ui = UIManager::Instance.get(); ui && ui->aiPanelInGame)
            ui->aiPanelInGame->setActive(false);
    // The slider gets ten times the projector's value: 0.5 sets it to 5.
    if (rut::SplineProjector* p = myProjector.get())
        if (UIManager* ui = UIManager::Instance.get(); ui && ui->gameProgressSlider)
            ui->gameProgressSlider->setValue(p->getPercent() * 10.0f);
    if (rut::Input::debugKeys() && rut::Input::getKeyDown(rut::Key::Space)) {
        const rut::AnimationClip* c =
            animatorOverrideController ? animatorOverrideController->clip("ai_1") : nullptr;
        rut::Log::error(rut::shortFloat(c ? c->frameRate : 0.0f));
    }
}
