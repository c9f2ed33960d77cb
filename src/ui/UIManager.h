#pragma once
#include <cstdint>
#include <string>

#include "platform/core/AnimationCurve.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"

// The screen controller: one in the home scene, one in every run's gameplay screen. The most
// recently created is Instance.
class UIManager : public rut::Component {
    RUT_COMPONENT(UIManager)
public:
    struct Panels {
        RUT_RECORD(Panels)
        rut::Ref<rut::SceneObject> main, gameplay, win, fail, stuck, loading;
    };

    static inline rut::Ref<UIManager> Instance;

    rut::Ref<rut::Text> kmhText;
    rut::AnimationCurve bounceCurve;
    rut::Ref<rut::Text> failText;
    Panels panels;
    rut::Ref<rut::Text> lvText;
    rut::Ref<rut::Text> lvText2;
    rut::Ref<rut::SceneObject> menuItems;
    rut::Ref<rut::SceneObject> gameItems;
    rut::Ref<rut::Slider> mySlider, enemySlider;
    rut::Ref<rut::SceneObject> aiPanelInGame;
    rut::Ref<rut::InputField> inputfield, inputfield2;
    rut::Ref<rut::SceneObject> vsPanel;
    rut::Ref<rut::Text> vsMe, vsEnemy;
    int32_t totalCoin = 0;
    int32_t damagePoint = 5;
    int32_t winnerPoint = 10;
    int32_t totalMoneyEarned = 0;
    rut::Ref<rut::Text> gameplayCoin;
    rut::Ref<rut::SceneObject> winFirstPanel, winLeaderBoardPanel;
    rut::Ref<rut::Image> fuelImg;
    rut::Ref<rut::Slider> gameProgressSlider;

    void OpenMainPanel();
    void OpenGameplayPanel();
    void OnGameStarted();
    void TaptostartBt();
    void ClickPlayBT();
    void GoMainMenuBT();
    void OpenWinPanel();
    void OpenFailPanel();
    void ClickResetBT();
    void AddCoin();
    void SetNickName();
    void EndEditNickName(std::string aa);

    void onCreate() override;

private:
    rut::Routine goHome();
};
