/*
 * Switches the game's panels and settles the end of a run: what was earned, what is stored and
 * which level comes next. OpenWinPanel() works out totalMoneyEarned and the win buttons pay it
 * later, so it has to run before them. The win and fail buttons all pass through takeEndAction(),
 * which lets one of them settle the run. PrefManager holds the lasting values and MainManager
 * starts the next play. Delayed callbacks keep a Ref to this object and test it again when they
 * run.
 */
#include "ui/UIManager.h"

#include "game/Level.h"
#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "garage/MarketController.h"
#include "garage/UpgradeBT.h"
#include "league/GG_Leaderboard.h"
#include "league/LeagueScreen.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Random.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"
#include "platform/tween/Tween.h"
#include "platform/ui/RankPopup.h"
#include "services/Analytics.h"
#include "services/EAdManager.h"
#include "ui/CountUp.h"

namespace {
// An unset reference is skipped, so a scene may leave out panels it has no use for.
void show(const rut::Ref<rut::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}
void setText(const rut::Ref<rut::Text>& t, const std::string& s) {
    if (t) t->setText(s);
}
// The sum saturates, so a large balance stops at the limit instead of wrapping round.
void addMoney(int64_t amount) { PrefManager::setMoney(rut::Mathf::addSat(PrefManager::money(), amount)); }
}  // namespace

void UIManager::Panels::reflect(rut::TypeBuilder<Panels>& t) {
    t.field("main", &Panels::main)
        .field("gameplay", &Panels::gameplay)
        .field("win", &Panels::win)
        .field("fail", &Panels::fail)
        .field("stuck", &Panels::stuck)
        .field("loading", &Panels::loading);
}

void UIManager::reflect(rut::TypeBuilder<UIManager>& t) {
    t.field("kmhText", &UIManager::kmhText)
        .field("bounceCurve", &UIManager::bounceCurve)
        .field("failText", &UIManager::failText)
        .field("panels", &UIManager::panels)
        .field("marketController", &UIManager::marketController)
        .field("lvText", &UIManager::lvText)
        .field("lvText2", &UIManager::lvText2)
        .field("menuItems", &UIManager::menuItems)
        .field("gameItems", &UIManager::gameItems)
        .field("mySlider", &UIManager::mySlider)
        .field("enemySlider", &UIManager::enemySlider)
        .field("aiPanelInGame", &UIManager::aiPanelInGame)
        .field("inputfield", &UIManager::inputfield)
        .field("inputfield2", &UIManager::inputfield2)
        .field("vsPanel", &UIManager::vsPanel)
        .field("vsMe", &UIManager::vsMe)
        .field("vsEnemy", &UIManager::vsEnemy)
        .field("gameplayCoin", &UIManager::gameplayCoin)
        .field("winWinnerText", &UIManager::winWinnerText)
        .field("winDamageText", &UIManager::winDamageText)
        .field("winMultipText", &UIManager::winMultipText)
        .field("winEarnedText", &UIManager::winEarnedText)
        .field("failDistanceEarnedText", &UIManager::failDistanceEarnedText)
        .field("failDistanceText", &UIManager::failDistanceText)
        .field("failHighScoreDistText", &UIManager::failHighScoreDistText)
        .field("marketBt", &UIManager::marketBt)
        .field("upgradePanel", &UIManager::upgradePanel)
        .field("winHeaderText", &UIManager::winHeaderText)
        .field("winFirstPanel", &UIManager::winFirstPanel)
        .field("winLeaderBoardPanel", &UIManager::winLeaderBoardPanel)
        .field("upgradeMoney", &UIManager::upgradeMoney)
        .field("upgradePower", &UIManager::upgradePower)
        .field("hearts", &UIManager::hearts)
        .field("fuelImg", &UIManager::fuelImg)
        .field("failGainText", &UIManager::failGainText)
        .field("gameProgressSlider", &UIManager::gameProgressSlider)
        .method("TaptostartBt", &UIManager::TaptostartBt)
        .method("ClickPlayBT", &UIManager::ClickPlayBT)
        .method("GoMainMenuBT", &UIManager::GoMainMenuBT)
        .method("ClickResetBT", &UIManager::ClickResetBT)
        .method("ClickContinueBT", &UIManager::ClickContinueBT)
        .method("ClickMultiplierBT", &UIManager::ClickMultiplierBT)
        .method("ClickMultiplierBT_Fail", &UIManager::ClickMultiplierBT_Fail)
        .method("ClaimAfterFailBT", &UIManager::ClaimAfterFailBT)
        .method("OpenVsPanel", &UIManager::OpenVsPanel)
        .method("EndEditNickName", &UIManager::EndEditNickName);
}

void UIManager::onCreate() {
    Instance = rut::Ref<UIManager>(this);
    damagePoint = 5;
    winnerPoint = 10;
}

// The fail, stuck and loading panels are left as they are. Both level labels get the same text
// because OpenGameplayPanel() refreshes only lvText2.
void UIManager::OpenMainPanel() {
    show(panels.gameplay, false);
    show(panels.main, true);
    show(panels.win, false);
    if (MarketController* m = marketController.get()) {
        m->OpenMenu();
        m->ShowMoney();
    }
    std::string lv = "Level " + std::to_string(PrefManager::level());
    setText(lvText, lv);
    setText(lvText2, lv);
    SetNickName();
}

void UIManager::OpenGameplayPanel() {
    show(panels.gameplay, true);
    show(panels.main, false);
    show(panels.win, false);
    setText(lvText2, "Level " + std::to_string(PrefManager::level()));
    SetNickName();
}

void UIManager::OnGameStarted() {
    show(menuItems, false);
    show(gameItems, true);
}

// Swaps the menu items for the game items first, then tells the current level to start; without a
// level only the items change.
void UIManager::TaptostartBt() {
    if (UIManager* ui = Instance.get()) ui->OnGameStarted();
    if (MainManager* mm = MainManager::instance.get())
        if (Level* lv = mm->currentLevel.get()) lv->OnLevelStarted();
}

void UIManager::ClickPlayBT() {
    if (MainManager* mm = MainManager::instance.get()) mm->Play();
}

void UIManager::GoMainMenuBT() {
    PrefManager::setIsMenuBtClicked(1);
    show(panels.loading, true);
    EAdManager::HideBanner();
    startRoutine(goHome());
}

// The short wait leaves time for the loading panel, shown just before by GoMainMenuBT(), to be
// drawn before the scene load begins.
rut::Routine UIManager::goHome() {
    co_await rut::seconds(0.1);
    rut::Engine::current().loadScene(0);
}

// Upgrade level 0 gives 2.1 and each further level adds 0.1, so level 4 gives 2.5.
float UIManager::winMultiplier() {
    const int32_t u1 = rut::Prefs::getInt("getUpgradeLevel_1", 0);
    return 2.0f + 0.1f * static_cast<float>(u1 + 1);
}

// Shows the win figures but pays nothing: the money is added in ClickContinueBT(), from the
// totalMoneyEarned kept here.
void UIManager::OpenWinPanel() {
    const int32_t level = PrefManager::level();
    setText(winHeaderText, "<size=80%>Level " + std::to_string(level) + "<size=100%><br>COMPLETED");
    setText(winWinnerText, std::to_string(winnerPoint));
    // Level 3 gives 5 * 3 + 5 = 20. The product is taken in 64 bits and then saturated, so a huge
    // level cannot overflow, and a negative one counts as 0.
    damagePoint = rut::Mathf::saturate(int64_t{5} * std::max(0, level) + 5);
    setText(winDamageText, std::to_string(damagePoint));
    const float m = winMultiplier();
    setText(winMultipText, "x" + rut::shortFloat(m));
    // With damagePoint 20, winnerPoint 10 and a multiplier of 2.5 this is 75; a fraction is
    // dropped.
    totalMoneyEarned =
        rut::Mathf::truncToInt(m * static_cast<float>(int64_t{damagePoint} + std::max(0, winnerPoint)));
    setText(winEarnedText, std::to_string(totalMoneyEarned));
    show(panels.gameplay, false);
    show(panels.main, false);
    show(panels.win, true);
    // The final amount is already in the label, so one without a CountUp still shows it.
    if (CountUp* count = winEarnedText ? winEarnedText->object().getComponent<CountUp>() : nullptr)
        count->play(0, totalMoneyEarned);
}

void UIManager::OpenFailPanel() { show(panels.fail, true); }

// Win and fail share this one flag. The first call sets it and returns true; while it is set,
// further calls are logged and refused, so a double click or a late ad reward cannot pay twice.
bool UIManager::takeEndAction(const char* what) {
    if (endActionTaken_) {
        rut::Log::diagnostic(std::string("UIManager: ") + what +
                             " ignored; this run's end was already taken");
        return false;
    }
    endActionTaken_ = true;
    return true;
}

// Stores the whole result before any animation starts; the delayed part only changes panels and
// starts the next level.
void UIManager::ClickContinueBT(bool multiplier) {
    if (!takeEndAction("continue")) return;
    // The cups and the fuel multiplier take the level just finished, so both calls must come
    // before setLevel() below.
    LeagueScreen::AddWinCups(PrefManager::level());
    PrefManager::SetFuelMultiplierForLevel(PrefManager::level(), 0);
    Analytics::LevelComplete();
    // The scene index wraps at the end of levelList: with 10 entries, 9 goes back to 0. Without a
    // MainManager it is 0 too.
    int32_t scene = rut::Mathf::addSat(PrefManager::scene(), 1);
    MainManager* mm = MainManager::instance.get();
    if (!mm || scene >= static_cast<int32_t>(mm->levelList.size())) scene = 0;
    PrefManager::setScene(scene);
    // The tripled amount is widened to 64 bits before multiplying, so it cannot overflow on the
    // way to addMoney().
    addMoney(multiplier ? int64_t{totalMoneyEarned} * 3 : totalMoneyEarned);
    PrefManager::setLevel(rut::Mathf::addSat(PrefManager::level(), 1));
    // The level has already gone up, so the leaderboard first appears after finishing level 2, not
    // level 1.
    if (PrefManager::level() > 2 && winFirstPanel) {
        rut::Ref<UIManager> self(this);
        rut::Tween::scale(winFirstPanel->transform(), 0.0f, 0.15f).onComplete([self] {
            UIManager* ui = self.get();
            if (!ui) return;
            show(ui->winFirstPanel, false);
            show(ui->winLeaderBoardPanel, true);
            rut::RankPopup* popup = rut::RankPopup::instance.get();
            int gain = rut::Random::range(2, 38);
            if (!popup) {
                rut::Log::warning("UIManager: no leaderboard popup; going on to the next level");
                ui->startRoutine(ui->nextLevelAfterLeaderboard());
                return;
            }
            // The next level waits for the popup's callback; without a popup the same routine is
            // started directly above, so the game never hangs on this panel.
            popup->show(gain, [self] {
                if (UIManager* u = self.get()) u->startRoutine(u->nextLevelAfterLeaderboard());
            });
        });
        return;
    }
    goToNextLevel();
}

rut::Routine UIManager::nextLevelAfterLeaderboard() {
    co_await rut::seconds(2);
    goToNextLevel();
}

// The game time and the loading flag are reset before Play() is called. The banner is hidden even
// when there is no manager.
void UIManager::goToNextLevel() {
    if (MainManager* mm = MainManager::instance.get()) {
        mm->GameTime = 0;
        mm->onLevelLoading = false;
        mm->Play();
    }
    EAdManager::HideBanner();
}

// The run's end is taken inside ClickContinueBT(), only after the ad reports success, so an ad
// that fails leaves the plain continue button usable.
void UIManager::ClickMultiplierBT() {
    rut::Ref<UIManager> self(this);
    EAdManager::ShowRw(
        [self](bool ok) {
            if (UIManager* ui = self.get(); ui && ok) ui->ClickContinueBT(true);
        },
        "multiplier");
}

// Pays the fail earnings once, untripled; without a MainManager it pays 0 and starts nothing.
void UIManager::ClaimAfterFailBT() {
    if (!takeEndAction("claim")) return;
    MainManager* mm = MainManager::instance.get();
    addMoney(mm ? mm->failKazanci : 0);
    Analytics::LevelFail();
    if (mm) mm->Play();
}

// Triples the fail earnings after a rewarded ad. The order of the tests matters: ok is checked
// before takeEndAction(), so a failed ad does not use up the run's one claim.
void UIManager::ClickMultiplierBT_Fail() {
    rut::Ref<UIManager> self(this);
    EAdManager::ShowRw(
        [self](bool ok) {
            UIManager* ui = self.get();
            if (!ui || !ok || !ui->takeEndAction("fail multiplier")) return;
            MainManager* mm = MainManager::instance.get();
            addMoney(3 * (mm ? mm->failKazanci : 0));
            Analytics::LevelFail();
            if (mm) mm->Play();
        },
        "multiplier");
}

void UIManager::ClickResetBT() {
    if (MainManager* mm = MainManager::instance.get()) mm->GameFail(true);
}

void UIManager::AddCoin() {
    totalCoin = rut::Mathf::addSat(totalCoin, 1);
    if (gameplayCoin) {
        gameplayCoin->setText(std::to_string(totalCoin));
        // Turning the parent off and on restarts whatever it does on being enabled, even if it was
        // already showing.
        if (rut::Transform* p = gameplayCoin->transform().parent()) {
            p->object().setActive(false);
            p->object().setActive(true);
        }
        // The figure pops with each coin; a pop cut short by the next starts again from rest.
        rut::Transform& t = gameplayCoin->transform();
        rut::Tween::killTweensOf(t.object());
        t.setLocalScale(rut::Vector3::one());
        // Two yoyo loops of 0.08 s go up to 1.4 and back to 1, so the pop takes 0.16 s.
        rut::Tween::scale(t, 1.4f, 0.08f).setLoops(2, rut::LoopType::Yoyo);
    }
}

// Writes the stored name as both text and placeholder, so clearing the field still shows it.
// Either field may be unset.
void UIManager::SetNickName() {
    std::string name = PrefManager::nickname();
    for (auto* f : {inputfield.get(), inputfield2.get()}) {
        if (!f) continue;
        if (f->placeholder) f->placeholder->setText(name);
        f->setText(name);
    }
}

// Reads the name back after storing it, so the field shows what PrefManager holds should that
// differ from the typed text.
void UIManager::EndEditNickName(std::string aa) {
    PrefManager::setNickname(aa);
    if (rut::InputField* f = inputfield.get()) {
        std::string name = PrefManager::nickname();
        if (f->placeholder) f->placeholder->setText(name);
        f->setText(name);
    }
}

// The panel opens only on a level marked isAi; the name fields are refreshed in either case.
void UIManager::OpenVsPanel() {
    MainManager* mm = MainManager::instance.get();
    if (mm && mm->currentLevel && mm->currentLevel->isAi) {
        show(vsPanel, true);
        setText(vsMe, PrefManager::nickname());
        setText(vsEnemy, mm->currentAiName);
    }
    SetNickName();
}

void UIManager::rankUpAnimPlay() {
    rut::Log::error("rankUpAnimPlay");
    // The league board's check only asks for the league-up; it is raised here.
    GG_Leaderboard::LeagueUp();
}
void UIManager::ShowButtonsNow() { rut::Log::error("ShowButtonsNow"); }
void UIManager::AfterLeaderBoard() { rut::Log::error("AfterLeaderBoard"); }
