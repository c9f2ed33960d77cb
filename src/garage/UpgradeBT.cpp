/*
 * Runs one upgrade button from display to payment. Init works out the level and price from stored
 * values and the coins, and covers the button when the coins fall short. A tap goes to OnClick,
 * which pays with coins or waits for a rewarded advertisement to succeed; both ways end in
 * Upgrade. Upgrade raises the value that myId selects, then runs Init again here and on
 * otherButtons, because a payment changes what they can afford. Ids 0 and 1 keep a level of their
 * own, while id 2 works on the wheel power of one car.
 */
#include "garage/UpgradeBT.h"

#include <algorithm>

#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "garage/MarketController.h"
#include "garage/MarketWorld.h"
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/store/Store.h"
#include "platform/ui/Controls.h"
#include "services/EAdManager.h"
#include "ui/HapticMngr.h"
#include "ui/UIManager.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"

void UpgradeBT::reflect(rut::TypeBuilder<UpgradeBT>& t) {
    t.field("myId", &UpgradeBT::myId)
        .field("priceList", &UpgradeBT::priceList)
        .field("otherButtons", &UpgradeBT::otherButtons)
        .field("onUpgrade", &UpgradeBT::onUpgrade)
        .field("lvText", &UpgradeBT::lvText)
        .field("priceText", &UpgradeBT::priceText)
        .field("closedObj", &UpgradeBT::closedObj)
        .method("Init", &UpgradeBT::Init)
        .method("OnClick", &UpgradeBT::OnClick)
        .method("Upgrade", &UpgradeBT::Upgrade);
}

// The id is part of the key, so buttons with the same myId share one level. Id 2 takes its shown
// level and its price from the car's power instead.
int32_t UpgradeBT::getLevel() const {
    return rut::Prefs::getInt("getUpgradeLevel_" + std::to_string(myId), 0);
}

void UpgradeBT::setLevel(int32_t v) { rut::Prefs::setInt("getUpgradeLevel_" + std::to_string(myId), v); }

Carcontroller* UpgradeBT::carInPlay() {
    CarManager* cm = CarManager::Instance.get();
    return cm ? cm->myCar.get() : nullptr;
}

int32_t UpgradeBT::powerCarIndex() {
    if (Carcontroller* car = carInPlay()) return car->carIndex;
    return Gprefs::UsingCarIndex();
}

bool UpgradeBT::atMax() const {
    return myId == 2 && PrefManager::GetUpgradePower(powerCarIndex()) >= kMaxPowerLevel;
}

int32_t UpgradeBT::price() const {
    MainManager* mm = MainManager::instance.get();
    switch (myId) {
        case 0:
            return mm ? mm->GetMoney_Power() : 0;
        case 1:
            return mm ? mm->GetMoney_Earning() : 0;
        case 2: {
            if (priceList.empty()) return 0;
            const int32_t p = PrefManager::GetUpgradePower(powerCarIndex());
            // The power picks the next price and is held inside the list: with three prices, power
            // 1 takes the second and power 7 the last. A negative power must be caught before the
            // cast, which would turn it into a huge index.
            const size_t i = p < 0 ? 0 : std::min(static_cast<size_t>(p), priceList.size() - 1);
            return priceList[i];
        }
        default:
            return 0;
    }
}

int32_t UpgradeBT::shownLevel() const {
    if (myId == 2) return std::max(0, PrefManager::GetUpgradePower(powerCarIndex()));
    // The stored level starts at 0 but is shown from 1: stored 0 shows 1, stored 4 shows 5.
    return rut::Mathf::addSat(std::max(0, getLevel()), 1);
}

void UpgradeBT::Init() {
    if (myId < 0 || myId > 2) return;
    if (lvText) lvText->setText(std::to_string(shownLevel()));
    if (atMax()) {
        if (priceText) priceText->setText("MAX");
        if (closedObj) closedObj->setActive(false);
        return;
    }
    // Floored at 0 as in OnClick, so the price shown is the price charged. Coins equal to the
    // price leave the button uncovered, which matches the test there.
    const int32_t p = std::max(0, price());
    if (priceText) priceText->setText(std::to_string(p));
    if (closedObj) closedObj->setActive(PrefManager::money() < p);
}

void UpgradeBT::onStart() {
    if (auto* b = getComponent<rut::Button>()) {
        rut::Ref<UpgradeBT> self(this);
        b->onClick.addListener([self](const std::string&) {
            if (UpgradeBT* me = self.get()) me->OnClick();
        });
    }
    started_ = true;
    Init();
}

// Shown again after the market or the wheel shop, where coins may have been spent.
void UpgradeBT::onEnable() {
    // Does nothing until onStart has run, which makes the first Init itself.
    if (started_) Init();
}

void UpgradeBT::OnClick() {
    if (atMax()) {
        rut::Log::diagnostic("UpgradeBT: the wheel power is at its highest level");
        return;
    }
    // Never below zero: a negative price would pay the player for the upgrade.
    const int32_t p = std::max(0, price());
    const int32_t money = PrefManager::money();
    if (money < p) {
        HapticMngr::HapticHeavy();
        rut::Ref<UpgradeBT> self(this);
        // No coins are taken on this path. The answer comes later, so the callback checks that the
        // button still exists and that the advertisement reported success.
        EAdManager::ShowRw(
            [self](bool ok) {
                if (UpgradeBT* me = self.get(); me && ok) me->Upgrade();
            },
            "upgrade_" + std::to_string(myId));
        return;
    }
    // Paid before Upgrade, because Upgrade refreshes the buttons and the coin display from the
    // stored money.
    PrefManager::setMoney(money - p);
    Upgrade();
}

void UpgradeBT::Upgrade() {
    if (myId == 2) {
        if (Carcontroller* car = carInPlay()) {
            car->UpgradeWheels();
        } else {
            // No run: the car in use takes the upgrade, and the menu showroom car, if it is that
            // car, grows its wheels at once.
            const int32_t c = powerCarIndex();
            MarketController* mc = MarketController::instance.get();
            MarketWorld* menu = mc ? mc->menucarsworld.get() : nullptr;
            Carcontroller* shown = menu && menu->lastInstantiatedCAR
                                       ? menu->lastInstantiatedCAR->getComponent<Carcontroller>()
                                       : nullptr;
            // A showroom car with another index must not grow, so then only the stored power of
            // the car in use goes up by one, for example from 3 to 4.
            if (shown && shown->carIndex == c)
                shown->UpgradeWheels();
            else
                PrefManager::SetUpgradePower(
                    c, rut::Mathf::addSat(std::max(0, PrefManager::GetUpgradePower(c)), 1));
        }
    } else {
        setLevel(rut::Mathf::addSat(std::max(0, getLevel()), 1));
        // Fuel also adds 7 to the multiplier stored for the current game level, so 14 becomes 21.
        if (myId == 0) {
            const int32_t level = PrefManager::level();
            PrefManager::SetFuelMultiplierForLevel(
                level, rut::Mathf::addSat(PrefManager::GetFuelMultiplierForLevel(level), 7));
        }
    }
    onUpgrade.invoke();
    HapticMngr::HapticMedium();
    for (auto& b : otherButtons)
        if (b) b->Init();
    Init();
    if (rut::SceneObject* fx = rut::Engine::current().findObject("BasicZoneGreen"))
        if (auto* ps = fx->getComponent<rut::ParticleSystem>()) ps->play();
    if (MarketController* mc = MarketController::instance.get()) mc->ShowMoney();
    // The pop grows the button by 0.2 from where it stands, shaped by the screen's bounce curve; a
    // second tap first puts it back.
    pop_.rewind();
    pop_.kill();
    rut::Transform& tr = transform();
    // Read only after the rewind: taken in mid-pop, the enlarged scale would become the new base
    // and quick taps would make the button grow further and further.
    popBase_ = tr.localScale();
    popProgress_ = 0;
    UIManager* ui = UIManager::Instance.get();
    rut::AnimationCurve curve =
        ui && !ui->bounceCurve.keys.empty() ? ui->bounceCurve : rut::AnimationCurve::linear(0, 0, 1, 1);
    rut::Ref<UpgradeBT> self(this);
    pop_ = rut::Tween::to(
               *this, [self] { return self ? self->popProgress_ : 0.0f; },
               [self, curve](float v) {
                   UpgradeBT* me = self.get();
                   if (!me) return;
                   me->popProgress_ = v;
                   // With the linear fallback curve, v = 0.5 adds 0.1 to each axis, so a base
                   // scale of 1 stands at 1.1 halfway through.
                   const float k = 0.2f * curve.evaluate(v);
                   me->transform().setLocalScale(me->popBase_ + rut::Vector3{k, k, k});
               },
               1.0f, 0.15f)
               .setEase(rut::Ease::Linear);
}
