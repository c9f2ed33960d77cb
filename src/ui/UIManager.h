/*
 * Declares the controller that ties scene-bound panels and texts to the run's payout state. The
 * references are filled by name through reflect and may be unset, so the code tests them before
 * use. OpenWinPanel writes the payout fields, and the end buttons later read them under a guard
 * that lasts as long as the object.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"

// Named only here, because a Ref member does not need the full type; the source file includes both
// headers.
class MarketController;
class UpgradeBT;

// The screen controller: one in the home scene, one in every run's gameplay screen. The most
// recently created is Instance.
class UIManager : public rut::Component {
    RUT_COMPONENT(UIManager)
public:
    // Bound as one nested record under the field name "panels", so the scene data must nest these
    // references in the same way.
    struct Panels {
        RUT_RECORD(Panels)
        rut::Ref<rut::SceneObject> main, gameplay, win, fail, stuck, loading;
    };

    // Set in onCreate, and empty until a first screen exists; users must test it.
    static inline rut::Ref<UIManager> Instance;

    rut::Ref<rut::Text> kmhText;
    rut::AnimationCurve bounceCurve;
    rut::Ref<rut::Text> failText;
    Panels panels;
    rut::Ref<MarketController> marketController;
    rut::Ref<rut::Text> lvText;
    rut::Ref<rut::Text> lvText2;
    rut::Ref<rut::SceneObject> menuItems;
    rut::Ref<rut::SceneObject> gameItems;
    rut::Ref<rut::Slider> mySlider, enemySlider;
    rut::Ref<rut::SceneObject> aiPanelInGame;
    rut::Ref<rut::InputField> inputfield, inputfield2;
    rut::Ref<rut::SceneObject> vsPanel;
    rut::Ref<rut::Text> vsMe, vsEnemy;
    // Coins picked up in this run, for the label only. It starts at 0 with each new screen and
    // saturates at the top.
    int32_t totalCoin = 0;
    // Replaced by 5 x level + 5 when the win panel opens.
    int32_t damagePoint = 5;
    int32_t winnerPoint = 10;
    // The win payout before any tripling. It stays 0 until OpenWinPanel has run, so continuing
    // earlier would pay nothing.
    int32_t totalMoneyEarned = 0;
    rut::Ref<rut::Text> gameplayCoin;
    rut::Ref<rut::SceneObject> winFirstPanel, winLeaderBoardPanel;
    rut::Ref<rut::Text> winWinnerText, winDamageText, winMultipText, winEarnedText;
    rut::Ref<rut::Text> failDistanceEarnedText, failDistanceText, failHighScoreDistText;
    rut::Ref<rut::SceneObject> marketBt;
    rut::Ref<rut::SceneObject> upgradePanel;
    rut::Ref<rut::Text> winHeaderText;
    rut::Ref<UpgradeBT> upgradeMoney, upgradePower;
    std::vector<rut::Ref<rut::SceneObject>> hearts;
    rut::Ref<rut::Image> fuelImg;
    rut::Ref<rut::Text> failGainText;
    rut::Ref<rut::Slider> gameProgressSlider;

    void OpenMainPanel();
    void OpenGameplayPanel();
    void OnGameStarted();
    void TaptostartBt();
    void ClickPlayBT();
    void GoMainMenuBT();
    void OpenWinPanel();
    void OpenFailPanel();
    // With multiplier set it pays three times totalMoneyEarned; ClickMultiplierBT passes true once
    // its ad has succeeded.
    void ClickContinueBT(bool multiplier);
    void ClickMultiplierBT();
    void ClickMultiplierBT_Fail();
    void ClaimAfterFailBT();
    void ClickResetBT();
    void AddCoin();
    void SetNickName();
    void EndEditNickName(std::string aa);
    void OpenVsPanel();
    void rankUpAnimPlay();
    void ShowButtonsNow();
    void AfterLeaderBoard();

    // The win multiplier m = 2 + 0.1 x (earnings upgrade level + 1).
    static float winMultiplier();

    void onCreate() override;

private:
    rut::Routine goHome();
    rut::Routine nextLevelAfterLeaderboard();
    void goToNextLevel();
    // The end-panel buttons pay and advance once per run; a second press before the next scene
    // replaces this screen is ignored.
    bool takeEndAction(const char* what);
    // Not set back to false by this class: the next run needs a new UIManager before its end can
    // be paid.
    bool endActionTaken_ = false;
};
