#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/LevelContainer.h"
#include "platform/core/AnimationCurve.h"
#include "platform/core/Event.h"
#include "platform/data/Sprite.h"
#include "platform/data/Template.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Engine.h"

class Level;
class CarManager;
struct WheelContainer;

// The game's spine: lives in the home scene, survives every load, owns the play order, loads the
// level scenes, sets up each run and raises the level events.
class MainManager : public rut::Component {
    RUT_COMPONENT(MainManager)
public:
    static inline rut::Event<Level*> OnLevelInit;
    static inline rut::Event<Level*> OnLevelStart;
    static inline rut::Event<Level*> OnLevelComplete;
    rut::Event<Level*> OnLevelFail;
    static inline rut::Ref<MainManager> instance;
    // Set once no level of the play order loads: what to tell the player. A headless run ends on
    // it (exit 1); a window shows it on the home screen.
    static inline std::string noPlayableLevel;

    rut::Template mainObjTemplate;
    rut::Template carManagerTemplate;
    rut::Ref<rut::SceneObject> mainObj;
    rut::Ref<Level> currentLevel;
    LevelData currentLevelData;
    std::shared_ptr<LevelContainer> container;
    std::shared_ptr<WheelContainer> wheelcontainer;
    bool onLevelLoading = false;
    bool onMainLoading = true;
    bool gameStarted = false;
    bool finish = false;
    bool isReset = false;
    bool fastStart = false;
    rut::Template aiCarTemplate;
    std::string currentAiName;
    rut::Sprite currentAiFlag;
    rut::Template coinTemplate;
    rut::AnimationCurve carGasCurve;
    std::string remoteLevelString;
    float GameTime = 0;
    std::vector<int32_t> levelList;
    bool debugMode = false;
    int32_t kalanHak = 3;
    bool fuelWarnOnce = false;
    bool fuelBitti = false;
    int32_t carKMH = 0;
    rut::Template tireTemplate;
    std::vector<rut::Ref<rut::ParticleSystem>> waterParticleList;
    int32_t waterParticleIndx = 0;
    int32_t failKazanci = 0;

    CarManager* carManager();
    void Play();
    void Reset() { Play(); }
    void QuickStart() { GameStart(); }
    void NextLevel();
    void HomeScene();
    rut::Routine loadScene(std::string index);
    void GameStart();
    void SetFuelTime();
    void GameFail(bool isFuel);
    void GameCompleted();
    int32_t GetMoney_Power() const;
    int32_t GetMoney_Earning() const;
    float getCarPower() const;
    rut::ParticleSystem* GetWaterParticle();

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onDisable() override;

private:
    void OnSceneLoaded(rut::Scene& scene);
    void parseLevelString();
    rut::Routine homeRoutine();
    rut::Routine lostRunSequence();
    rut::Routine wonRunSequence();
    void startFuelWarning();
    // A level that does not load is passed over: the play position moves on to the next one.
    void skipBrokenLevel(const std::string& scene);
    void showNoPlayableLevel();
    bool levelLoadInFlight_ = false;
    std::vector<std::string> brokenLevels_;  // skipped since the last level that loaded
    bool fuelAllowanceReported_ = false;
};
