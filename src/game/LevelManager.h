/*
 * Declares a singleton that makes level copies from templates and tells listeners of each stage by
 * event.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "game/Level.h"
#include "game/LevelContainer.h"
#include "game/Singleton.h"
#include "platform/core/Event.h"
#include "platform/data/Template.h"

// A level host with its own level events and an internet check; the game manager's flow does not
// use it.
class LevelManager : public Singleton<LevelManager> {
    RUT_COMPONENT(LevelManager)
public:
    rut::Ref<Level> currentLevel;
    LevelData currentLevelData;
    std::shared_ptr<LevelContainer> container;
    std::vector<rut::Template> levelList;
    // The events are static, so they are shared by the class rather than owned by one manager. The
    // level pointer they carry can be null.
    static inline rut::Event<Level*> OnLevelInit;
    static inline rut::Event<Level*> OnLevelStart;
    static inline rut::Event<int32_t> OnLevelComplete;
    static inline rut::Event<> OnLevelFail;
    bool levelStarted = false;
    rut::Ref<rut::SceneObject> noInternet;

    bool HasInternetReachability() const;
    void CreateLevel(int32_t index);
    void StartLevel();
    Level* getCurrentLevelData() const { return currentLevel.get(); }
    void OnLevelCompleted(int32_t _cubeGained);
    void OnLevelFailed();
    void ResetGame();

    void OnAwake() override;
    void onStart() override;

private:
    // Set by OnAwake once the network check has passed; onStart starts nothing without it.
    bool created_ = false;
};
