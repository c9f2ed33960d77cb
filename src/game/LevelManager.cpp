/*
 * Creates the first level when the network is reachable and reports its course through static
 * events. OnAwake makes the copy and raises OnLevelInit; onStart then raises OnLevelStart, but
 * only if OnAwake got that far.
 */
#include "game/LevelManager.h"

#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/net/Reachability.h"

void LevelManager::reflect(rut::TypeBuilder<LevelManager>& t) {
    t.field("container", &LevelManager::container)
        .field("levelList", &LevelManager::levelList)
        .field("noInternet", &LevelManager::noInternet)
        .method("ResetGame", &LevelManager::ResetGame);
}

bool LevelManager::HasInternetReachability() const { return rut::Reachability::reachable(); }

void LevelManager::OnAwake() {
    if (!HasInternetReachability()) {
        if (noInternet) noInternet->setActive(true);
        return;
    }
    CreateLevel(0);
    created_ = true;
    if (LevelManager* m = Instance()) OnLevelInit.invoke(m->currentLevel.get());
}

void LevelManager::CreateLevel(int32_t index) {
    // An index outside levelList leaves currentLevel as it was. The events then carry that
    // pointer, which is null if no level was ever made.
    if (index < 0 || index >= static_cast<int32_t>(levelList.size())) {
        rut::Log::error("LevelManager: no level " + std::to_string(index) + " among " +
                        std::to_string(levelList.size()));
        return;
    }
    rut::SceneObject* copy = rut::instantiate(levelList[static_cast<size_t>(index)], &transform());
    if (!copy) return;
    copy->setActive(true);
    currentLevel = rut::Ref<Level>(copy->getComponentInChildren<Level>(true));
}

void LevelManager::onStart() {
    // Without a network no level was made, and none starts.
    if (created_) StartLevel();
}

void LevelManager::StartLevel() {
    levelStarted = true;
    OnLevelStart.invoke(currentLevel.get());
}

void LevelManager::OnLevelCompleted(int32_t _cubeGained) {
    // Cleared before the event is raised, so listeners already see the level as ended.
    levelStarted = false;
    OnLevelComplete.invoke(_cubeGained);
}

void LevelManager::OnLevelFailed() { OnLevelFail.invoke(); }

void LevelManager::ResetGame() {
    rut::Engine& e = rut::Engine::current();
    // Loading the active scene again by its build index resets everything in it, not just the
    // level copy.
    e.loadScene(e.activeScene().buildIndex());
}
