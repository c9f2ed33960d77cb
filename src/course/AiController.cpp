#include "course/AiController.h"

#include <algorithm>

#include "game/Level.h"
#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

namespace {
// How far the player's level has brought the rival: full from level 22 on.
float levelProgress() { return std::clamp(static_cast<float>(PrefManager::level()) / 22.0f, 0.0f, 1.0f); }
}  // namespace

void AiController::reflect(rut::TypeBuilder<AiController>& t) {
    t.field("mAnimator", &AiController::mAnimator).field("mySpeed", &AiController::mySpeed);
}

void AiController::onStart() {
    mySpeed = 0.8f + 0.4f * levelProgress();
    if (mAnimator)
        mAnimator->speed = mySpeed;
    else
        rut::Log::error("AiController on '" + object().name + "': no animator to pace");
}

void AiController::onFrame() {
    if (rut::Time::gameFrameCount() % kCheckEvery != 0) return;
    float pace = 0.5f + 0.5f * levelProgress();
    // Without a level and both markers there is no lead to measure, so the level pace holds.
    const MainManager* mm = MainManager::instance.get();
    const Level* lv = mm ? mm->currentLevel.get() : nullptr;
    if (lv && lv->myCar && lv->enemyCar && lv->finalPos) {
        const rut::Vector3 me = lv->myCar->transform().position();
        const rut::Vector3 enemy = lv->enemyCar->transform().position();
        const rut::Vector3 finish = lv->finalPos->position();
        if (rut::Vector3::distance(me, enemy) > kCatchUpGap &&
            rut::Vector3::distance(me, finish) < rut::Vector3::distance(enemy, finish))
            pace = kCatchUpPace;
    }
    mySpeed = pace;
    if (mAnimator) mAnimator->speed = pace * PrefManager::failMultiplier();
}
