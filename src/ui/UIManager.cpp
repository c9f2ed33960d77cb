#include "ui/UIManager.h"

#include "game/Level.h"
#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "platform/data/Reflect.h"
#include "services/EAdManager.h"

namespace {
void show(const rut::Ref<rut::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}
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
        .field("winFirstPanel", &UIManager::winFirstPanel)
        .field("winLeaderBoardPanel", &UIManager::winLeaderBoardPanel)
        .field("fuelImg", &UIManager::fuelImg)
        .field("gameProgressSlider", &UIManager::gameProgressSlider)
        .method("TaptostartBt", &UIManager::TaptostartBt)
        .method("ClickPlayBT", &UIManager::ClickPlayBT)
        .method("GoMainMenuBT", &UIManager::GoMainMenuBT)
        .method("ClickResetBT", &UIManager::ClickResetBT)
        .method("EndEditNickName", &UIManager::EndEditNickName);
}

void UIManager::onCreate() {
    Instance = rut::Ref<UIManager>(this);
    damagePoint = 5;
    winnerPoint = 10;
}

void UIManager::OpenMainPanel() {
    show(panels.gameplay, false);
    show(panels.main, true);
    show(panels.win, false);
    std::string lv = "Level " + std::to_string(PrefManager::level());
    if (lvText) lvText->setText(lv);
    if (lvText2) lvText2->setText(lv);
    SetNickName();
}

void UIManager::OpenGameplayPanel() {
    show(panels.gameplay, true);
    show(panels.main, false);
    show(panels.win, false);
    if (lvText2) lvText2->setText("Level " + std::to_string(PrefManager::level()));
    SetNickName();
}

void UIManager::OnGameStarted() {
    show(menuItems, false);
    show(gameItems, true);
}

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

rut::Routine UIManager::goHome() {
    co_await rut::seconds(0.1);
    rut::Engine::current().loadScene(0);
}

void UIManager::OpenWinPanel() {
    show(panels.gameplay, false);
    show(panels.main, false);
    show(panels.win, true);
}

void UIManager::OpenFailPanel() {
    show(panels.fail, true);
}

void UIManager::ClickResetBT() {
    if (MainManager* mm = MainManager::instance.get()) mm->GameFail(true);
}

void UIManager::AddCoin() {
    totalCoin += 1;
    if (gameplayCoin) {
        gameplayCoin->setText(std::to_string(totalCoin));
        if (rut::Transform* p = gameplayCoin->transform().parent()) {
            p->object().setActive(false);
            p->object().setActive(true);
        }
    }
}

void UIManager::SetNickName() {
    std::string name = PrefManager::nickname();
    for (auto* f : {inputfield.get(), inputfield2.get()}) {
        if (!f) continue;
        if (f->placeholder) f->placeholder->setText(name);
        f->setText(name);
    }
}

void UIManager::EndEditNickName(std::string aa) {
    PrefManager::setNickname(aa);
    if (rut::InputField* f = inputfield.get()) {
        std::string name = PrefManager::nickname();
        if (f->placeholder) f->placeholder->setText(name);
        f->setText(name);
    }
}
