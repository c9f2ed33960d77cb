/*
 * Drives the game from the home screen through a run and back. Play turns the stored play position
 * into a catalogue scene, loadScene loads it, and OnSceneLoaded calls GameStart, which builds the
 * run and sets gameStarted. SetFuelTime, GameFail and GameCompleted work on that run, and the last
 * two end it by clearing gameStarted. The flags onLevelLoading and onMainLoading tell
 * OnSceneLoaded which kind of scene has arrived, so they must be set before the load finishes. A
 * level that cannot be used goes to skipBrokenLevel, which moves the stored position on.
 */
#include "game/MainManager.h"

#include <cmath>

#include "course/AINameAndCountry.h"
#include "game/Level.h"
#include "game/PrefManager.h"
#include "garage/CarContainer.h"
#include "platform/anim/Animator.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/store/Store.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "services/Analytics.h"
#include "services/EAdManager.h"
#include "ui/FxMngr.h"
#include "ui/SoundMngr.h"
#include "ui/UIManager.h"
#include "vehicle/CarManager.h"

using rut::Engine;
using rut::Log;

namespace {

// A decimal integer with optional blanks around it and an optional sign.
bool parsePiece(const std::string& piece, int32_t& out) {
    size_t b = piece.find_first_not_of(" \t\r\n");
    size_t e = piece.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) return false;
    std::string s = piece.substr(b, e - b + 1);
    const char* first = s.data();
    if (*first == '+') ++first;
    // from_chars accepts a minus but no plus, hence the skip above. The whole piece must be
    // consumed: "12x" stops at the x and is refused, and a number too big for int32_t sets ec.
    auto r = std::from_chars(first, s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// An empty reference is simply skipped, so callers can pass panels that the UI may not have.
void setActive(const rut::Ref<rut::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void MainManager::reflect(rut::TypeBuilder<MainManager>& t) {
    t.field("mainObjTemplate", &MainManager::mainObjTemplate)
        .field("carManagerTemplate", &MainManager::carManagerTemplate)
        .field("container", &MainManager::container)
        .field("wheelcontainer", &MainManager::wheelcontainer)
        .field("isReset", &MainManager::isReset)
        .field("fastStart", &MainManager::fastStart)
        .field("aiCarTemplate", &MainManager::aiCarTemplate)
        .field("coinTemplate", &MainManager::coinTemplate)
        .field("carGasCurve", &MainManager::carGasCurve)
        .field("remoteLevelString", &MainManager::remoteLevelString)
        .field("debugMode", &MainManager::debugMode)
        .field("tireTemplate", &MainManager::tireTemplate)
        .field("waterParticleList", &MainManager::waterParticleList)
        .method("Play", &MainManager::Play)
        .method("Reset", &MainManager::Reset)
        .method("QuickStart", &MainManager::QuickStart)
        .method("NextLevel", &MainManager::NextLevel)
        .method("HomeScene", &MainManager::HomeScene);
}

// Rebuilds levelList, whose entries are indexes into the catalogue, in the order written and with
// duplicates kept. With four catalogue levels, "2, 7,x,0" gives {2, 0}: 7 is out of range and x is
// no number.
void MainManager::parseLevelString() {
    levelList.clear();
    const size_t catalogue = container ? container->levels.size() : 0;
    if (!container) Log::error("MainManager: no level catalogue; every level index is out of range");
    size_t start = 0;
    while (true) {
        size_t comma = remoteLevelString.find(',', start);
        std::string piece =
            remoteLevelString.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int32_t v = 0;
        if (!parsePiece(piece, v)) {
            Log::error("MainManager: level string piece '" + piece + "' is not an integer; skipped");
        } else if (v < 0 || static_cast<size_t>(v) >= catalogue) {
            Log::error("MainManager: level string piece '" + piece + "' is outside the level catalogue (" +
                       std::to_string(catalogue) + " levels); skipped");
        } else {
            levelList.push_back(v);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (levelList.empty()) {
        Log::error("MainManager: level string \"" + remoteLevelString + "\" gives no level; playing \"0\"");
        // Keeps levelList from being empty, since Play indexes into it. Without a catalogue this 0
        // is still no valid entry, which is why Play checks the entry again.
        levelList.push_back(0);
    }
}

void MainManager::onCreate() {
    if (!fastStart) {
        parseLevelString();
        // Must follow the parse, because the limit is the new list's size. With three entries a
        // stored position of 3 wraps to 0; a negative one is left for Play to correct.
        if (PrefManager::scene() >= static_cast<int32_t>(levelList.size())) PrefManager::setScene(0);
        // The newest manager wins: the previous one is destroyed before instance is pointed at
        // this one.
        if (MainManager* old = instance.get(); old && old != this) Engine::current().destroy(old->object());
    }
    rut::AnalyticsSdk::initialize();
    instance = rut::Ref<MainManager>(this);
    object().markSurviveLoads();
    Engine::current().targetFrameRate = 60;
    Engine::current().sceneLoaded.add(this, &MainManager::OnSceneLoaded);
}

void MainManager::onDisable() { Engine::current().sceneLoaded.remove(this, &MainManager::OnSceneLoaded); }

void MainManager::onStart() {
    // With fastStart the run begins in the scene already open, without a load. onCreate has not
    // filled levelList in this mode.
    if (fastStart) {
        GameStart();
        return;
    }
    // noPlayableLevel is static and outlives the manager that set it, so a new manager in the home
    // scene picks the message up here.
    if (!noPlayableLevel.empty()) {
        showNoPlayableLevel();
        return;
    }
    if (isReset) Play();
    if (PrefManager::isMenuBtClicked() == 0)
        if (UIManager* ui = UIManager::Instance.get()) ui->ClickPlayBT();
}

// Looks for the live instance first, then for one made from the template, and last builds a bare
// object. The result is never null, so GameStart uses it unchecked.
CarManager* MainManager::carManager() {
    if (CarManager* cm = CarManager::Instance.get()) return cm;
    if (rut::SceneObject* o = rut::instantiate(carManagerTemplate)) {
        if (auto* cm = o->getComponent<CarManager>()) return cm;
        Log::error("MainManager: the car manager template has no CarManager");
    }
    // Never fails: a bare spawner is better than none.
    auto& obj = rut::SceneObject::create("CarManager");
    return &obj.addComponent<CarManager>();
}

void MainManager::Play() {
    // Only one level load at a time: a second request while one is under way would load twice.
    if (levelLoadInFlight_) {
        Log::diagnostic("MainManager: a level load is already under way; Play ignored");
        return;
    }
    if (!noPlayableLevel.empty()) {
        showNoPlayableLevel();
        return;
    }
    GameTime = 0;
    if (UIManager* ui = UIManager::Instance.get()) {
        setActive(ui->panels.main, false);
        setActive(ui->panels.loading, true);
    }
    int32_t p = PrefManager::scene();
    if (p < 0 || p >= static_cast<int32_t>(levelList.size())) {
        Log::error("MainManager: stored play position " + std::to_string(p) +
                   " is outside the play order; using 0");
        p = 0;
    }
    // Two steps of lookup: the position selects an entry of levelList, and the entry selects a
    // catalogue level. With levelList {4, 0, 7}, position 2 loads catalogue level 7.
    int32_t entry = levelList[static_cast<size_t>(p)];
    if (!container || entry < 0 || static_cast<size_t>(entry) >= container->levels.size()) {
        Log::error("MainManager: play order entry " + std::to_string(entry) +
                   " has no level in the catalogue");
        return;
    }
    startRoutine(loadScene(container->levels[static_cast<size_t>(entry)].sceneAsset.SceneName()));
}

// Takes the scene name by value, so that the coroutine owns it. Play passes a temporary, and a
// reference to it would dangle after the first co_await.
rut::Routine MainManager::loadScene(std::string index) {
    levelLoadInFlight_ = true;
    if (UIManager* ui = UIManager::Instance.get()) setActive(ui->panels.loading, true);
    onLevelLoading = true;
    auto op = Engine::current().loadSceneAsync(index);
    // Holds the new scene back until loading has reached 0.9, and the loop waits for that value
    // and not for 1. A failed load must get there too, as failed() is asked only after the loop.
    op->allowSceneActivation = false;
    while (op->progress() < 0.9f) {
        Log::diagnostic("Loading scene  [][] Progress: " + rut::shortFloat(op->progress()));
        co_await rut::nextFrame();
    }
    op->allowSceneActivation = true;
    if (op->failed()) {
        // The engine has said why; the play order goes on without this level.
        onLevelLoading = false;
        // Cleared before skipBrokenLevel, because that calls Play, which ignores requests while
        // this flag is set.
        levelLoadInFlight_ = false;
        skipBrokenLevel(index);
        co_return;
    }
    co_await rut::nextFrame();
    levelLoadInFlight_ = false;
    // Together with the frame already waited for, this makes about one second before the loading
    // panel goes. The UI is fetched afresh afterwards, since the scene change may have replaced
    // it.
    co_await rut::seconds(1.0 - rut::Time::deltaTime());
    if (UIManager* ui = UIManager::Instance.get()) setActive(ui->panels.loading, false);
    EAdManager::HideBanner();
}

void MainManager::OnSceneLoaded(rut::Scene&) {
    // A manager replaced by a newer one in this very load hears the notice once more: ignore it.
    if (instance.get() != this) return;
    // The level flag is tested first and each flag is cleared as it is used, so one load starts
    // one run. onMainLoading starts out true, so a new manager opens the main panel on its first
    // notice without a level load pending.
    if (onLevelLoading) {
        onLevelLoading = false;
        GameStart();
    } else if (onMainLoading) {
        onMainLoading = false;
        if (UIManager* ui = UIManager::Instance.get()) ui->OpenMainPanel();
    }
    GameTime = 0;
}

// Starts a run in the scene now open. The main object of the previous run is destroyed before a
// new one is made, so that runs do not pile up copies. A scene without a Level ends the setup
// early, before gameStarted is set.
void MainManager::GameStart() {
    if (mainObj) Engine::current().destroy(*mainObj);
    mainObj = rut::Ref<rut::SceneObject>(rut::instantiate(mainObjTemplate));
    currentLevel = rut::Ref<Level>(Engine::current().findObjectOfType<Level>());
    if (!currentLevel) {
        const std::string scene = Engine::current().activeScene().name();
        Log::error("MainManager: scene '" + scene + "' has no Level; it is skipped");
        skipBrokenLevel(scene);
        return;
    }
    // The list counts failures in a row only. Without this, levels skipped on earlier rounds would
    // add up until skipBrokenLevel gave up while others still worked.
    brokenLevels_.clear();
    if (currentLevel->startPos)
        carManager()->CreateCar(currentLevel->startPos.get(), false);
    else
        Log::error("MainManager: the level has no start position; no car is placed");
    gameStarted = true;
    if (mainObj)
        if (auto* ui = mainObj->getComponentInChildren<UIManager>(true)) ui->OpenGameplayPanel();
    OnLevelStart.invoke(currentLevel.get());
    fuelBitti = false;
    Analytics::LevelStart(false, false);
    if (AINameAndCountry* names = AINameAndCountry::Instance.get()) {
        currentAiName = names->getRandomName();
        currentAiFlag = names->getRandomFlag();
    }
    // These two are per run: the low fuel warning may sound again, and GameCompleted gives 10
    // points while kalanHak is still 3, otherwise 5.
    fuelWarnOnce = false;
    kalanHak = 3;
    EAdManager::HideBanner();
}

void MainManager::skipBrokenLevel(const std::string& scene) {
    brokenLevels_.push_back(scene);
    // One failure is recorded per position tried, so reaching the list's size means that the whole
    // play order has failed in a row. With three entries the third failure stops the search, which
    // would otherwise go round without end.
    if (brokenLevels_.size() >= levelList.size()) {
        std::string names;
        for (auto& n : brokenLevels_) names += (names.empty() ? "" : ", ") + n;
        noPlayableLevel = "no level of the play order loads (" + names + ")";
        Log::error("MainManager: " + noPlayableLevel);
        showNoPlayableLevel();
        return;
    }
    // Wraps at the end of the list: with three entries, position 2 is followed by 0. addSat keeps
    // a huge stored value from overflowing. The new position is saved, so the skip outlasts this
    // session.
    int32_t next = rut::Mathf::addSat(PrefManager::scene(), 1);
    if (next < 0 || next >= static_cast<int32_t>(levelList.size())) next = 0;
    PrefManager::setScene(next);
    Play();
}

void MainManager::showNoPlayableLevel() {
    // The message stands on the home screen, whose play button would only fail again. A level
    // scene without a Level may be open: the home scene's new manager shows it once there.
    if (Engine::current().activeScene().buildIndex() != 0) {
        Engine::current().loadScene(0);
        return;
    }
    UIManager* ui = UIManager::Instance.get();
    if (!ui || !ui->panels.main) return;
    setActive(ui->panels.loading, false);
    ui->OpenMainPanel();
    // The message is made once; a repeated call finds it by name and adds no second copy.
    if (ui->panels.main->transform().find("NoLevelMessage")) return;
    auto& o = rut::SceneObject::create("NoLevelMessage", &ui->panels.main->transform());
    auto& rt = o.addComponent<rut::RectTransform>();
    rt.anchorMin = {0.05f, 0.4f};
    rt.anchorMax = {0.95f, 0.6f};
    auto& text = o.addComponent<rut::Text>();
    text.text = "This game cannot start a level: " + noPlayableLevel + ".";
    text.fontSize = 48;
    text.alignment = rut::TextAlign::Center;
    text.color = rut::Color(1, 0.3f, 0.3f, 1);
}

// Loads the level at the stored play position and does not advance it, so a move to another level
// must be saved before this call.
void MainManager::NextLevel() {
    GameTime = 0;
    onLevelLoading = false;
    Play();
    EAdManager::HideBanner();
}

void MainManager::HomeScene() {
    GameTime = 0;
    // OnSceneLoaded tests the level flag first; left set, it would start a run in the home scene.
    onLevelLoading = false;
    onMainLoading = true;
    startRoutine(homeRoutine());
    EAdManager::HideBanner();
}

rut::Routine MainManager::homeRoutine() {
    auto op = Engine::current().loadSceneAsync(0);
    op->allowSceneActivation = false;
    while (op->progress() < 0.9f) {
        Log::diagnostic("Loading scene  [][] Progress: " + rut::shortFloat(op->progress()));
        co_await rut::nextFrame();
    }
    op->allowSceneActivation = true;
    if (UIManager* ui = UIManager::Instance.get()) setActive(ui->panels.loading, false);
}

// Burns one fixed step of fuel per call, so it belongs in the physics step. With fuelTimeMax 20
// and a bonus of 5 the total is 25 s: after 10 s the gauge shows 0.6, the warning comes at about
// 20 s, and the run fails past 25 s.
void MainManager::SetFuelTime() {
    Level* lv = currentLevel.get();
    if (!lv) return;
    lv->fuelTime += rut::Time::fixedDeltaTime();
    float total =
        lv->fuelTimeMax + static_cast<float>(PrefManager::GetFuelMultiplierForLevel(PrefManager::level()));
    UIManager* ui = UIManager::Instance.get();
    // An allowance of nothing would make the gauge's fraction meaningless: it is an empty tank.
    bool empty = total <= 0.0f;
    // Reported once in this manager's life, as the flag is not reset between runs; otherwise the
    // log would get a line at each step.
    if (empty && !fuelAllowanceReported_) {
        fuelAllowanceReported_ = true;
        Log::error("MainManager: level '" + lv->object().scene()->name() + "' gives a fuel allowance of " +
                   rut::shortFloat(total) + " s with its bonus; treating the tank as empty");
    }
    float remaining = empty ? 0.0f : 1.0f - lv->fuelTime / total;
    if (ui && ui->fuelImg) ui->fuelImg->setFillAmount(remaining);
    // The gameStarted test matters although GameFail has its own: outside a run GameFail still
    // shows the banner, and fuel time goes on counting with each call.
    if ((empty || lv->fuelTime > total) && gameStarted) GameFail(true);
    // The flag is set at the first low step and holds until the next GameStart. Without it each
    // further step would start the sound and both tweens again.
    if (remaining < 0.2f && !fuelWarnOnce) {
        fuelWarnOnce = true;
        startFuelWarning();
    }
}

void MainManager::startFuelWarning() {
    SoundMngr::Play("low_fuel");
    UIManager* ui = UIManager::Instance.get();
    if (!ui || !ui->fuelImg) return;
    rut::Transform* gauge = ui->fuelImg->transform().parent();
    if (!gauge) return;
    rut::Tween::scale(*gauge, 1.1f, 0.2f).setEase(rut::Ease::Linear).setLoops(-1, rut::LoopType::Yoyo);
    // Picks the flashing image by position, as child number 2 counted from 0; reordering the
    // gauge's children changes what turns red.
    if (rut::Transform* warn = gauge->getChild(2))
        if (auto* img = warn->object().getComponent<rut::Image>())
            rut::Tween::color(*img, rut::Color(1, 0, 0, 1), 0.2f)
                .setEase(rut::Ease::Linear)
                .setLoops(-1, rut::LoopType::Yoyo);
}

void MainManager::GameFail(bool isFuel) {
    if (gameStarted) {
        UIManager* ui = UIManager::Instance.get();
        if (isFuel && ui && ui->failText) ui->failText->setText("OUT OF GAS");
        // Cleared before anything is paid or shown, so a second call in the same run reaches only
        // the banner at the end.
        gameStarted = false;
        SoundMngr::StopLoop("engine");
        SoundMngr::Play("fail");
        // Stored in the preferences, where it stays until GameCompleted puts it back to 1.
        PrefManager::setFailMultiplier(0.6f);
        const int32_t u1 = rut::Prefs::getInt("getUpgradeLevel_1", 0);
        const int32_t coins = ui ? ui->totalCoin : 0;
        const int32_t level = PrefManager::level();
        // With u1 at 1, 10 coins and level 3 this is 1.6 * 30 = 48. The sum is done in 64 bits, so
        // that extreme stored values cannot overflow it.
        float base = (1.0f + 0.3f * static_cast<float>(u1 + 1)) *
                     static_cast<float>(int64_t{coins} + int64_t{5} * level + 5);
        float progress = 0;
        if (Level* lv = currentLevel.get(); lv && lv->myProjector) progress = lv->myProjector->getPercent();
        const int32_t distance = rut::Mathf::truncToInt(progress * 100.0f);
        const int32_t price = GetMoney_Power(), money = PrefManager::money();
        // Adds what the player lacks for the GetMoney_Power price. With a price of 57 and 20 in
        // money, 37 is added and a base of 48 becomes 85.
        if (price > money) base += static_cast<float>(int64_t{price} - money);
        // Saved before the texts are filled, so the high score shown below includes this run.
        if (PrefManager::highScore() < distance) PrefManager::setHighScore(distance);
        // Two per percent of distance go on top: a base of 85 at 50 percent gives 185. The panel
        // shows the two parts separately.
        failKazanci = rut::Mathf::addSat(rut::Mathf::truncToInt(base), int64_t{2} * distance);
        if (ui) {
            if (ui->failGainText) ui->failGainText->setText(std::to_string(rut::Mathf::truncToInt(base)));
            if (ui->failDistanceEarnedText) ui->failDistanceEarnedText->setText(std::to_string(2 * distance));
            if (ui->failDistanceText)
                ui->failDistanceText->setText("DISTANCE: " + std::to_string(distance) + "%");
            if (ui->failHighScoreDistText)
                ui->failHighScoreDistText->setText("HIGHSCORE: " + std::to_string(PrefManager::highScore()) +
                                                   "%");
        }
        startRoutine(lostRunSequence());
        if (PrefManager::loopCount() % 2 == 0) EAdManager::ShowInter();
    }
    EAdManager::ShowBanner();
}

rut::Routine MainManager::lostRunSequence() {
    // This event belongs to the one manager, whereas OnLevelComplete is static; listeners for a
    // failure must register with the manager in use.
    OnLevelFail.invoke(currentLevel.get());
    if (UIManager* ui = UIManager::Instance.get()) setActive(ui->panels.gameplay, false);
    finish = false;
    co_await rut::seconds(2);
    finish = false;
    if (UIManager* ui = UIManager::Instance.get()) ui->OpenFailPanel();
}

void MainManager::GameCompleted() {
    // Outside a run nothing happens at all, unlike GameFail, so a repeated finish neither replays
    // the effects nor opens the win panel twice.
    if (!gameStarted) return;
    gameStarted = false;
    SoundMngr::StopLoop("engine");
    SoundMngr::Play("win");
    SoundMngr::Play("finish_line");
    if (CarManager* cm = carManager(); cm && cm->carPosition)
        FxMngr::Burst(FxKind::Finish, cm->carPosition->position() + rut::Vector3{0, 1.5f, 0});
    PrefManager::setFailMultiplier(1.0f);
    UIManager* ui = UIManager::Instance.get();
    if (ui) {
        setActive(ui->panels.gameplay, false);
        ui->winnerPoint = kalanHak == 3 ? 10 : 5;
    }
    startRoutine(wonRunSequence());
    if (PrefManager::loopCount() % 2 == 0) EAdManager::ShowInter();
}

rut::Routine MainManager::wonRunSequence() {
    finish = false;
    OnLevelComplete.invoke(currentLevel.get());
    // The win panel waits a second, by which time GameCompleted has set winnerPoint.
    co_await rut::seconds(1);
    if (UIManager* ui = UIManager::Instance.get()) ui->OpenWinPanel();
}

int32_t MainManager::GetMoney_Power() const {
    // An edited store may hold any level; below zero it would make the price negative.
    const int32_t u0 = std::max(0, rut::Prefs::getInt("getUpgradeLevel_0", 0));
    // Level 0 has its own price, as the formula would give 25. Level 1 costs 57 (57.5 cut down)
    // and level 2 costs 90.
    if (u0 == 0) return 10;
    return rut::Mathf::truncToInt(static_cast<float>(u0) * 1.3f * 25.0f + 25.0f);
}

int32_t MainManager::GetMoney_Earning() const {
    const int32_t u1 = std::max(0, rut::Prefs::getInt("getUpgradeLevel_1", 0));
    // The fraction is cut off: level 0 gives 75, level 1 gives 112 from 112.5, and level 2 gives
    // 150.
    return rut::Mathf::truncToInt(static_cast<float>(u1) * 0.5f * 75.0f + 75.0f);
}

float MainManager::getCarPower() const {
    const int64_t u0 = rut::Prefs::getInt("getUpgradeLevel_0", 0);
    // Runs from 9 to 10: level 14 gives 15 / 30 and so 9.5, and from level 29 on it stays at 10.
    // The 64-bit type keeps u0 + 1 from overflowing.
    return 9.0f + rut::Mathf::clamp01(static_cast<float>(u0 + 1) / 30.0f);
}

// Hands out the particle systems in turn, so three entries go 0, 1, 2, 0. The index is put back to
// 0 if the list has become shorter. The result is null for an empty list or an empty entry, so
// callers must check it.
rut::ParticleSystem* MainManager::GetWaterParticle() {
    if (waterParticleList.empty()) return nullptr;
    if (waterParticleIndx < 0 || waterParticleIndx >= static_cast<int32_t>(waterParticleList.size()))
        waterParticleIndx = 0;
    rut::ParticleSystem* p = waterParticleList[static_cast<size_t>(waterParticleIndx)].get();
    waterParticleIndx =
        waterParticleIndx + 1 >= static_cast<int32_t>(waterParticleList.size()) ? 0 : waterParticleIndx + 1;
    return p;
}

void MainManager::onFrame() {
    using rut::Input;
    using rut::Key;
    if (!Input::debugKeys()) return;
    if (Input::getKeyDown(Key::P)) {
        if (MainManager* mm = instance.get()) mm->GameCompleted();
    }
    if (Input::getKey(Key::Alpha1)) {
        if (Level* lv = currentLevel.get(); lv && lv->aiCarTransform && lv->aiCarTransform->childCount() > 0)
            if (auto* anim = lv->aiCarTransform->getChild(0)->object().getComponent<rut::Animator>())
                anim->speed = 7;
    }
    // Tests for a held key, not a press, so 160 is added in each frame while it is down.
    if (Input::getKey(Key::Alpha2)) PrefManager::setMoney(rut::Mathf::addSat(PrefManager::money(), 160));
    if (Input::getKeyDown(Key::Alpha5)) {
        PrefManager::setLevel(rut::Mathf::addSat(PrefManager::level(), 1));
        // May step past the last entry; the manager created in the reloaded home scene then sets
        // it to 0 in onCreate, unless fastStart is on.
        PrefManager::setScene(rut::Mathf::addSat(PrefManager::scene(), 1));
        Engine::current().loadScene(0);
    }
    if (Input::getKeyDown(Key::Alpha4)) {
        // The play position never goes below the first entry.
        PrefManager::setScene(std::max(0, PrefManager::scene() - 1));
        Engine::current().loadScene(0);
    }
}
