/*
 * Runs the garage screen: the menu for choosing among owned cars, the market for browsing and
 * buying, the wheel shop, and the drag that turns the showroom. Clicks change either the stored
 * selection (menu) or the browsed indices (market), then SetMenu or SetMarket redraws everything
 * from that state. The market's redraw also records the price that the buy button later charges.
 * Purchases go from the coin balance or a rewarded ad through grantCar, which stores ownership and
 * selects the car. Stored selections are checked once against the catalogue, before the first
 * screen relies on them.
 */
#include "garage/MarketController.h"

#include <algorithm>

#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "garage/CarBuyButton.h"
#include "garage/CarContainer.h"
#include "garage/CarSelectButton.h"
#include "garage/MarketWorld.h"
#include "garage/UpgradeBT.h"
#include "garage/UygunBT.h"
#include "garage/WheelSelectButton.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UISystem.h"
#include "services/EAdManager.h"
#include "ui/UIManager.h"
#include "vehicle/CarManager.h"

namespace {
void show(const rut::Ref<rut::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}
void setText(const rut::Ref<rut::Text>& t, const std::string& s) {
    if (t) t->setText(s);
}
// The first child of a list button is its selection highlight.
void highlight(const rut::Ref<rut::SceneObject>& button, bool on) {
    // A button without children has no highlight to switch and is left alone.
    if (button && button->transform().childCount() > 0)
        button->transform().getChild(0)->object().setActive(on);
}
// Shows or hides every button of a list, each with its highlight off.
void showUnpicked(const std::vector<rut::Ref<rut::SceneObject>>& buttons, bool on) {
    for (auto& b : buttons) {
        show(b, on);
        highlight(b, false);
    }
}
// The name on a list button: its last text label (the first child is the highlight).
void setButtonName(rut::SceneObject& button, const std::string& name) {
    rut::Text* found = nullptr;
    // Each child that holds a label overwrites the one found before, so the last wins and a label
    // inside the highlight is passed over when a later child has one.
    for (rut::Transform* t : button.transform().children())
        if (auto* tx = t->object().getComponentInChildren<rut::Text>(true)) found = tx;
    if (found) found->setText(name);
}
// A buy button that the coins do not reach is faded and takes no taps.
void setBuyable(const rut::Ref<rut::SceneObject>& button, bool buyable) {
    if (!button) return;
    rut::CanvasGroup* g = button->getComponent<rut::CanvasGroup>();
    // The group is added on first use and reused afterwards, so repeated redraws don't stack
    // components.
    if (!g) g = &button->addComponent<rut::CanvasGroup>();
    g->alpha = buyable ? 1.0f : 0.5f;
    g->interactable = buyable;
}
// A list button whose car cannot be built is greyed and takes no taps.
void setUsable(const rut::Ref<rut::SceneObject>& button, bool usable) {
    if (!button) return;
    if (auto* b = button->getComponent<rut::Button>()) b->interactable = usable;
    rut::CanvasGroup* g = button->getComponent<rut::CanvasGroup>();
    // A usable button without a group is already at full strength. One that was greyed earlier has
    // a group, so it goes on to have its alpha put back to 1.
    if (!g && usable) return;
    if (!g) g = &button->addComponent<rut::CanvasGroup>();
    g->alpha = usable ? 1.0f : 0.4f;
}
}  // namespace

// These strings are the names by which data refers to the fields and handlers, so renaming a
// member is free but changing its string breaks data that uses it.
void MarketController::reflect(rut::TypeBuilder<MarketController>& t) {
    t.field("menuUIS", &MarketController::menuUIS)
        .field("marketUIS", &MarketController::marketUIS)
        .field("carBuyButtonTemplate", &MarketController::carBuyButtonTemplate)
        .field("marketCarRow", &MarketController::marketCarRow)
        .field("tipsButtonsForMarket", &MarketController::tipsButtonsForMarket)
        .field("carNameText", &MarketController::carNameText)
        .field("carPriceText", &MarketController::carPriceText)
        .field("buyButton", &MarketController::buyButton)
        .field("alreadyhavebutton", &MarketController::alreadyhavebutton)
        .field("rwBt", &MarketController::rwBt)
        .field("marketcarsworld", &MarketController::marketcarsworld)
        .field("carSelectButtonTemplate", &MarketController::carSelectButtonTemplate)
        .field("menuCarRow", &MarketController::menuCarRow)
        .field("tipsButtonForMenu", &MarketController::tipsButtonForMenu)
        .field("menucarsworld", &MarketController::menucarsworld)
        .field("statusPanel", &MarketController::statusPanel)
        .field("sliderPower", &MarketController::sliderPower)
        .field("sliderSuspension", &MarketController::sliderSuspension)
        .field("sliderHandles", &MarketController::sliderHandles)
        .field("textPower", &MarketController::textPower)
        .field("textSuspension", &MarketController::textSuspension)
        .field("textHandles", &MarketController::textHandles)
        .field("minPower", &MarketController::minPower)
        .field("maxPower", &MarketController::maxPower)
        .field("minSuspension", &MarketController::minSuspension)
        .field("maxSuspension", &MarketController::maxSuspension)
        .field("minHandles", &MarketController::minHandles)
        .field("maxHandles", &MarketController::maxHandles)
        .field("moneytext", &MarketController::moneytext)
        .field("UpgradeWheelButton", &MarketController::UpgradeWheelButton)
        .field("wheelpanel", &MarketController::wheelpanel)
        .field("wheelbuttonTemplate", &MarketController::wheelbuttonTemplate)
        .field("sliderWheelButtons", &MarketController::sliderWheelButtons)
        .field("BuyWheelButton", &MarketController::BuyWheelButton)
        .field("UseWheelButton", &MarketController::UseWheelButton)
        .field("UsedNowIndicator", &MarketController::UsedNowIndicator)
        .field("wheelname", &MarketController::wheelname)
        .field("wheelpricetext", &MarketController::wheelpricetext)
        .field("WheelPOSCamOrbit", &MarketController::WheelPOSCamOrbit)
        .field("camorbit", &MarketController::camorbit)
        .method("OpenMenu", &MarketController::OpenMenu)
        .method("OpenMarket", &MarketController::OpenMarket)
        .method("MarketSliderButtonClicked", &MarketController::MarketSliderButtonClicked)
        .method("MarketTipButtonClicked", &MarketController::MarketTipButtonClicked)
        .method("BuyButtonClicked", &MarketController::BuyButtonClicked)
        .method("MenuCarButtonClicked", &MarketController::MenuCarButtonClicked)
        .method("MenuTypeButtonClicked", &MarketController::MenuTypeButtonClicked)
        .method("UpgradeWheelButtonClicked", &MarketController::UpgradeWheelButtonClicked)
        .method("WheelButtonClicked", &MarketController::WheelButtonClicked)
        .method("BuyWheelButtonClicked", &MarketController::BuyWheelButtonClicked)
        .method("UseWheelButtonClicked", &MarketController::UseWheelButtonClicked)
        .method("OpenStatus", &MarketController::OpenStatus)
        .method("CloseStatus", &MarketController::CloseStatus)
        .method("AddMoney", &MarketController::AddMoney)
        .method("ShowMoney", &MarketController::ShowMoney);
}

void MarketController::onCreate() { instance = rut::Ref<MarketController>(this); }

void MarketController::onStart() { checkSelections(); }

void MarketController::onDestroy() {
    // Clears the shared reference only if it still points here, so a controller created later
    // keeps its place when this one goes.
    if (instance.get() == this) instance = {};
}

// Null until a MainManager exists, and callers must allow for that. The catalogue belongs to the
// car manager and is only borrowed here.
const CarContainer* MarketController::cars() const {
    MainManager* mm = MainManager::instance.get();
    return mm ? mm->carManager()->container.get() : nullptr;
}

const WheelContainer* MarketController::wheels() const {
    MainManager* mm = MainManager::instance.get();
    return mm ? mm->wheelcontainer.get() : nullptr;
}

int32_t MarketController::carCount() const {
    const CarContainer* c = cars();
    return c ? static_cast<int32_t>(c->cars.size()) : 0;
}

// An unknown car, or no catalogue, counts as zero variants, so loops and range checks built on
// this need no test of their own.
int32_t MarketController::variantCount(int32_t car) const {
    const CarContainer* c = cars();
    if (!c || car < 0 || car >= carCount()) return 0;
    return static_cast<int32_t>(c->cars[static_cast<size_t>(car)].mods.size());
}

// Being listed is not enough: a variant also needs a template that loads, or there is nothing to
// show or drive.
bool MarketController::isVariantUsable(int32_t car, int32_t type) const {
    const CarContainer* c = cars();
    const Car* v = c ? c->GetCar(car, type) : nullptr;
    return v && v->templateObj;
}

// Checks the catalogue and repairs selections that no longer fit it. It is called from onStart and
// again on opening either screen, because the catalogue may not be there at the first call.
void MarketController::checkSelections() {
    if (checked_) return;
    const CarContainer* c = cars();
    if (!c) return;
    // Set only once a catalogue was found, so an early call leaves the check to be done later;
    // after that it is not repeated.
    checked_ = true;
    // Reports every variant that cannot be built and carries on, so one bad entry does not hide
    // the others or stop the garage from opening.
    for (int32_t i = 0; i < carCount(); ++i)
        for (int32_t m = 0; m < variantCount(i); ++m)
            if (!isVariantUsable(i, m))
                rut::Log::error("MarketController: car " + std::to_string(i) + " variant " +
                                std::to_string(m) + " ('" + c->GetCarName(i) +
                                "') has no loadable template '" + c->GetCar(i, m)->templateObj.path +
                                "'; it cannot be shown or driven");
    const int32_t car = Gprefs::UsingCarIndex(), type = Gprefs::UsingCarType();
    // The two tests differ: GetCar fails for indices outside the lists, isVariantUsable also for a
    // listed variant without a template. The log message tells them apart.
    if (!c->GetCar(car, type) || !isVariantUsable(car, type)) {
        rut::Log::error("MarketController: the stored car in use (car " + std::to_string(car) + ", variant " +
                        std::to_string(type) + ") " +
                        (c->GetCar(car, type) ? "cannot be built" : "is not in the catalogue") +
                        "; using car 0 variant 0");
        // Both indices are reset together, since a variant index means something only with its own
        // car.
        Gprefs::setUsingCarIndex(0);
        Gprefs::setUsingCarType(0);
    }
    const WheelContainer* w = wheels();
    const int32_t wheel = Gprefs::UsingWheelIndex();
    // Without a wheel catalogue there is nothing to compare with, so the stored wheel is kept.
    if (w && (wheel < 0 || wheel >= static_cast<int32_t>(w->wheellist.size()))) {
        rut::Log::error("MarketController: the stored wheel in use (" + std::to_string(wheel) +
                        ") is not in the wheel catalogue; using wheel 0");
        Gprefs::setUsingWheelIndex(0);
    }
    // The browsed pair is separate from the stored one and gets its own check; SetMarket uses it
    // without a range check of its own.
    if (carindex < 0 || carindex >= carCount() || cartypeindex < 0 || cartypeindex >= variantCount(carindex))
        carindex = cartypeindex = 0;
}

// ---------------------------------------------------------------------------------------------
// Modes

void MarketController::OpenMenu() {
    checkSelections();
    // Browsing wheels moves clickedindex without storing it. Going back to the stored wheel and
    // announcing it lets listeners drop a wheel that was only looked at.
    clickedindex = Gprefs::UsingWheelIndex();
    wheelclicked.invoke(clickedindex);
    show(wheelpanel, false);
    // Leaving the wheel shop goes through here, so dragging has to be enabled again and the rig
    // sent back.
    WheelModeOff();
    for (auto& o : marketUIS) show(o, false);
    for (auto& o : menuUIS) show(o, true);
    show(UpgradeWheelButton, true);
    // Runs after the menuUIS loop because it decides for itself whether entry 4 stays visible; the
    // other order would show it regardless.
    SetMenu();
    if (UIManager* ui = UIManager::Instance.get()) show(ui->upgradePanel, true);
}

void MarketController::OpenMarket() {
    checkSelections();
    for (auto& o : menuUIS) show(o, false);
    for (auto& o : marketUIS) show(o, true);
    show(UpgradeWheelButton, false);
    SetMarket();
    if (UIManager* ui = UIManager::Instance.get()) show(ui->upgradePanel, false);
}

// Builds one button per catalogue car, for either row: the template decides whether a button
// carries the select or the buy component, and whichever is present gets the car's index and
// picture. Position i in the list is car i, which the highlighting code relies on.
void MarketController::createCarButtons(const rut::Template& tmpl, rut::Transform* row,
                                        std::vector<rut::Ref<rut::SceneObject>>& list, const char* prefix,
                                        bool shown) {
    // Buttons are built once and reused on later redraws. If nothing could be built the list stays
    // empty and the next call tries again.
    if (!list.empty()) return;
    const CarContainer* c = cars();
    if (!c || !row) return;
    for (int32_t i = 0; i < carCount(); ++i) {
        rut::SceneObject* b = rut::instantiate(tmpl, row);
        // Stops instead of skipping, as a gap would shift later buttons away from their car's
        // index.
        if (!b) break;
        b->name = prefix + std::to_string(i);
        const Car* first = c->GetCar(i, 0);
        if (auto* sb = b->getComponent<CarSelectButton>()) {
            sb->index = i;
            if (sb->img && first) sb->img->sprite = first->carImg, sb->img->color = first->carImg.color;
        }
        if (auto* bb = b->getComponent<CarBuyButton>()) {
            bb->index = i;
            if (bb->img && first) bb->img->sprite = first->carImg, bb->img->color = first->carImg.color;
        }
        setButtonName(*b, c->GetCarName(i));
        // Judged by variant 0, whose picture the button also shows.
        setUsable(rut::Ref<rut::SceneObject>(b), isVariantUsable(i, 0));
        b->setActive(shown);
        list.emplace_back(b);
    }
    // Spacing depends on the number of buttons, so it waits until the list is complete.
    layOutRow(list);
}

// Redraws the menu from the store: hides everything, then shows the owned cars, the owned variants
// of the car in use, and the highlights for the current pair. Since it reads only stored values,
// handlers must write the selection before calling it.
void MarketController::SetMenu() {
    createCarButtons(carSelectButtonTemplate, menuCarRow.get(), sliderCarButtonsForMenu, "MenuCar", false);
    showUnpicked(sliderCarButtonsForMenu, false);
    showUnpicked(tipsButtonForMenu, false);
    // The number of type buttons limits which variants the menu can offer.
    const int32_t kinds = static_cast<int32_t>(tipsButtonForMenu.size());
    for (size_t i = 0; i < sliderCarButtonsForMenu.size(); ++i) {
        bool owned = false;
        // Owning a single variant is enough for the car to be listed; the loop stops at the first
        // one found.
        for (int32_t t = 0; t < kinds && !owned; ++t)
            owned = CarClass_G::isCarbought(static_cast<int32_t>(i), t);
        show(sliderCarButtonsForMenu[i], owned);
    }
    const int32_t car = Gprefs::UsingCarIndex(), type = Gprefs::UsingCarType();
    int32_t count = 0;
    for (int32_t t = 0; t < kinds; ++t) {
        // The catalogue is consulted as well as the store, so a stored purchase of a variant the
        // car doesn't have shows no button.
        if (t < variantCount(car) && CarClass_G::isCarbought(car, t)) {
            show(tipsButtonForMenu[static_cast<size_t>(t)], true);
            setUsable(tipsButtonForMenu[static_cast<size_t>(t)], isVariantUsable(car, t));
            ++count;
        }
    }
    // Entry 4 is shown only when there is a choice: with one owned variant it is hidden, with two
    // it appears. The size test covers screens set up with fewer entries.
    if (menuUIS.size() > 4) {
        if (count > 1)
            show(menuUIS[4], true);
        else if (menuUIS[4] && menuUIS[4]->activeSelf())
            show(menuUIS[4], false);
    }
    if (car >= 0 && static_cast<size_t>(car) < sliderCarButtonsForMenu.size())
        highlight(sliderCarButtonsForMenu[static_cast<size_t>(car)], true);
    if (type >= 0 && type < kinds) highlight(tipsButtonForMenu[static_cast<size_t>(type)], true);
    // Comes after the selection is settled, since OpenReleatedCar is given no indices.
    if (MarketWorld* w = menucarsworld.get()) w->OpenReleatedCar();
    UpdateStatus(car, type);
}

void MarketController::MenuCarButtonClicked(int32_t index) {
    if (index < 0 || index >= carCount()) return;
    Gprefs::setUsingCarIndex(index);
    // The type in use carries over if the new car is owned in it, otherwise the highest one bought
    // is taken. With type 2 in use, a car bought only up to type 1 switches to type 1.
    if (!CarClass_G::isCarbought(index, Gprefs::UsingCarType()))
        Gprefs::setUsingCarType(CarClass_G::GetMaksimumBoughtType(index));
    UpdateStatus(Gprefs::UsingCarIndex(), Gprefs::UsingCarType());
    SetMenu();
}

void MarketController::MenuTypeButtonClicked(int32_t index) {
    // Checked against the car in use, whose variants the type buttons stand for.
    if (index < 0 || index >= variantCount(Gprefs::UsingCarIndex())) return;
    Gprefs::setUsingCarType(index);
    SetMenu();
}

// Redraws the market for the browsed pair, carindex and cartypeindex, without touching the car in
// use. Anything that changes the pair, ownership or coins has to be followed by this call for the
// buy button to be right.
void MarketController::SetMarket() {
    createCarButtons(carBuyButtonTemplate, marketCarRow.get(), sliderCarbuttonsForMarket, "MarketCar", true);
    const CarContainer* c = cars();
    const Car* v = c ? c->GetCar(carindex, cartypeindex) : nullptr;
    setText(carNameText, c ? c->GetCarName(carindex) : std::string());
    // Kept for BuyButtonClicked, so the price charged is the one last displayed. A missing variant
    // reads 0, but it is also unusable, which keeps its button disabled.
    choosedprice = v ? v->price : 0;
    // An ad-only variant costs no coins: it reads FREE beside the ad mark, not the marker price.
    setText(carPriceText, choosedprice == -1 ? std::string("FREE") : std::to_string(choosedprice));
    // Ownership picks one of two controls for the same spot: buy, or already owned.
    const bool owned = CarClass_G::isCarbought(carindex, cartypeindex);
    show(buyButton, !owned);
    show(alreadyhavebutton, owned);
    const bool usable = isVariantUsable(carindex, cartypeindex);
    // The marker price -1 must be handled before any coin comparison, because every balance from
    // zero up would pass a test against -1.
    if (choosedprice == -1) {
        setBuyable(buyButton, usable);
        show(rwBt, true);
    } else {
        show(rwBt, false);
        // With 300 coins a car at 300 can be bought, one at 301 cannot.
        setBuyable(buyButton, usable && PrefManager::money() >= choosedprice);
    }
    showUnpicked(sliderCarbuttonsForMarket, true);
    showUnpicked(tipsButtonsForMarket, true);
    if (cartypeindex >= 0 && static_cast<size_t>(cartypeindex) < tipsButtonsForMarket.size())
        highlight(tipsButtonsForMarket[static_cast<size_t>(cartypeindex)], true);
    if (carindex >= 0 && static_cast<size_t>(carindex) < sliderCarbuttonsForMarket.size())
        highlight(sliderCarbuttonsForMarket[static_cast<size_t>(carindex)], true);
    if (MarketWorld* w = marketcarsworld.get()) w->OpenReleatedCarForMenu(carindex, cartypeindex);
    UpdateStatus(carindex, cartypeindex);
    // Showing all type buttons above also cleared their highlights; now only those the car has
    // come back. Hiding a button leaves its highlight as set.
    for (auto& b : tipsButtonsForMarket) show(b, false);
    // The smaller count wins: a car with 5 variants and 3 buttons shows 3, one with 2 variants
    // shows 2.
    const int32_t n =
        std::min<int32_t>(variantCount(carindex), static_cast<int32_t>(tipsButtonsForMarket.size()));
    for (int32_t t = 0; t < n; ++t) {
        show(tipsButtonsForMarket[static_cast<size_t>(t)], true);
        setUsable(tipsButtonsForMarket[static_cast<size_t>(t)], isVariantUsable(carindex, t));
    }
}

void MarketController::MarketSliderButtonClicked(int32_t index) {
    if (index < 0 || index >= carCount()) return;
    carindex = index;
    // Another car may have fewer variants, so browsing restarts at the first one, which keeps the
    // pair in range.
    cartypeindex = 0;
    SetMarket();
}

void MarketController::MarketTipButtonClicked(int32_t index) {
    if (index < 0 || index >= variantCount(carindex)) return;
    cartypeindex = index;
    SetMarket();
}

void MarketController::BuyButtonClicked() {
    // Owned variants are turned away here as well as by the hidden button, so a repeated call
    // cannot charge twice.
    if (CarClass_G::isCarbought(carindex, cartypeindex) || !isVariantUsable(carindex, cartypeindex)) return;
    if (choosedprice == -1) {
        // The car the ad was asked for, not the one on show when it ends: a tap on another car
        // meanwhile must not turn the ad into a coin-priced car.
        rut::Ref<MarketController> self(this);
        const int32_t car = carindex, variant = cartypeindex;
        // The grant happens later, when the callback runs with true; false changes nothing. The
        // controller is looked up again at that moment, as it may have been destroyed while the ad
        // was showing.
        EAdManager::ShowRw(
            [self, car, variant](bool ok) {
                if (MarketController* m = self.get(); m && ok) m->grantCar(car, variant);
            },
            "buy_car_" + std::to_string(carindex));
        // Leaves before the coin path, which must not see the price -1.
        return;
    }
    // The button is disabled while the coins are short; a call that reaches here anyway pays nothing.
    const int32_t money = PrefManager::money();
    // Prices below zero are refused too, since subtracting one would add coins.
    if (choosedprice < 0 || money < choosedprice) {
        rut::Log::diagnostic("MarketController: " + std::to_string(money) + " coins do not buy a car of " +
                             std::to_string(choosedprice));
        return;
    }
    // The coins are taken first because grantCar refreshes the balance label from the store.
    PrefManager::setMoney(money - choosedprice);
    grantCar(carindex, cartypeindex);
}

// Shared end of the coin and ad purchases. It takes its indices as arguments so the ad can grant a
// car that is no longer the browsed one; the browsed pair stays as it is. Ownership is stored
// before SetMarket, which reads it to swap the buy button for the owned one.
void MarketController::grantCar(int32_t car, int32_t variant) {
    CarClass_G::Carbought(car, variant);
    Gprefs::setUsingCarIndex(car);
    Gprefs::setUsingCarType(variant);
    ShowMoney();
    SetMarket();
}

// ---------------------------------------------------------------------------------------------
// Status and coins

float MarketController::sliderValue(int32_t value, int32_t min, int32_t max) {
    // Equal limits, such as a pair left unset at the same number, would divide by zero.
    if (min == max) return 0.0f;
    return 10.0f * rut::Mathf::clamp01(static_cast<float>(value - min) / static_cast<float>(max - min));
}

// The sliders show the stat relative to its configured limits while the labels show the plain
// number, so a value past the maximum still reads correctly in text.
void MarketController::UpdateStatus(int32_t _carIndex, int32_t _mod) {
    const CarContainer* c = cars();
    if (!c) return;
    const int32_t power = c->getPowerValue(_carIndex, _mod);
    const int32_t suspension = c->getSuspensionValue(_carIndex, _mod);
    const int32_t handling = c->getHandlingValue(_carIndex, _mod);
    if (auto* s = sliderPower.get()) s->setValue(sliderValue(power, minPower, maxPower));
    if (auto* s = sliderSuspension.get()) s->setValue(sliderValue(suspension, minSuspension, maxSuspension));
    if (auto* s = sliderHandles.get()) s->setValue(sliderValue(handling, minHandles, maxHandles));
    setText(textPower, std::to_string(power) + " hp");
    setText(textSuspension, "Lvl " + std::to_string(suspension));
    setText(textHandles, std::to_string(handling));
}

void MarketController::OpenStatus() {
    if (statusPanel) statusPanel->setActive(true);
}

void MarketController::CloseStatus() {
    if (statusPanel) statusPanel->setActive(false);
}

void MarketController::AddMoney() {
    // The new balance is stored before ShowMoney, which takes no amount and reads the store
    // itself.
    PrefManager::setMoney(PrefManager::money() + 500);
    ShowMoney();
}

// To be called after each change of coins: besides the label, it re-initialises the upgrade
// buttons and refreshes the UygunBT ones.
void MarketController::ShowMoney() {
    setText(moneytext, std::to_string(PrefManager::money()));
    if (UIManager* ui = UIManager::Instance.get(); ui && ui->upgradeMoney) {
        ui->upgradeMoney->Init();
        if (ui->upgradePower) ui->upgradePower->Init();
    }
    UygunBT::refresh();
}

// ---------------------------------------------------------------------------------------------
// Wheel shop

void MarketController::UpgradeWheelButtonClicked() {
    WheelModeON();
    show(wheelpanel, true);
    show(UpgradeWheelButton, false);
    // The order matters: the buttons must exist before one can be highlighted, and the
    // highlighting step turns an unset clickedindex into the wheel in use, without which
    // SetWheelUIs would return early.
    FilltheWheelList();
    OpenReleatedMarketWheelsButton();
    SetWheelUIs();
    if (UIManager* ui = UIManager::Instance.get()) show(ui->upgradePanel, false);
}

void MarketController::WheelModeON() {
    // Dragging is switched off first, and even when the rig is missing, since onFrame would
    // otherwise overwrite the rotation while the tween runs.
    orbitenable = false;
    rut::Transform* rig = camorbit.get();
    rut::Transform* view = WheelPOSCamOrbit.get();
    if (!rig || !view) return;
    rut::Tween::rotateLocal(*rig, view->localRotation(), 0.3f);
    rut::Tween::moveLocal(*rig, view->localPosition(), 0.3f);
}

// Only the position returns to zero. The rotation is left as it is, and the next drag starts from
// there.
void MarketController::WheelModeOff() {
    if (rut::Transform* rig = camorbit.get()) rut::Tween::moveLocal(*rig, rut::Vector3::zero(), 0.2f);
    orbitenable = true;
}

// Fills the list once, in catalogue order, so that position i is wheel i for the highlight.
void MarketController::FilltheWheelList() {
    if (!wheelButtons.empty()) return;
    const WheelContainer* w = wheels();
    if (!w || !sliderWheelButtons) return;
    for (size_t i = 0; i < w->wheellist.size(); ++i) {
        rut::SceneObject* b = rut::instantiate(wheelbuttonTemplate, sliderWheelButtons.get());
        if (!b) break;
        b->name = "Wheel" + std::to_string(i);
        if (auto* wb = b->getComponent<WheelSelectButton>()) {
            wb->index = static_cast<int32_t>(i);
            if (wb->img)
                wb->img->sprite = w->wheellist[i].wheelimage,
                wb->img->color = w->wheellist[i].wheelimage.color;
        }
        setButtonName(*b, w->wheellist[i].wheelname);
        b->setActive(true);
        wheelButtons.emplace_back(b);
    }
    layOutRow(wheelButtons);
}

void MarketController::WheelButtonClicked(int32_t index) {
    const WheelContainer* w = wheels();
    // Wheel numbers arrive here counted from 1, so the upper bound is inclusive: with 6 wheels, 1
    // to 6 are accepted and become 0 to 5.
    if (!w || index < 1 || index > static_cast<int32_t>(w->wheellist.size())) return;
    clickedindex = index - 1;
    OpenReleatedMarketWheelsButton();
    SetWheelUIs();
    // Announced last, when clickedindex and the panel already agree on the new wheel. Nothing is
    // stored, so this is a preview until the wheel is bought or used.
    wheelclicked.invoke(clickedindex);
}

void MarketController::SetMarketWheelsButtonsAllUnpicked() {
    for (auto& b : wheelButtons) highlight(b, false);
}

void MarketController::OpenReleatedMarketWheelsButton() {
    SetMarketWheelsButtonsAllUnpicked();
    // -1 means no wheel has been picked yet, so the one in use stands in.
    if (clickedindex == -1) clickedindex = Gprefs::UsingWheelIndex();
    if (clickedindex >= 0 && static_cast<size_t>(clickedindex) < wheelButtons.size())
        highlight(wheelButtons[static_cast<size_t>(clickedindex)], true);
}

// Shows one of three states for the clicked wheel: buy, use, or in use now. Each branch sets all
// three controls, so nothing lingers from the wheel viewed before.
void MarketController::SetWheelUIs() {
    const WheelContainer* w = wheels();
    if (!w || clickedindex < 0 || clickedindex >= static_cast<int32_t>(w->wheellist.size())) return;
    const Wheel& wheel = w->wheellist[static_cast<size_t>(clickedindex)];
    setText(wheelname, wheel.wheelname);
    setText(wheelpricetext, std::to_string(wheel.price));
    if (WheelClass_G::isWheelBought(clickedindex)) {
        show(BuyWheelButton, false);
        const bool inUse = Gprefs::UsingWheelIndex() == clickedindex;
        show(UseWheelButton, !inUse);
        show(UsedNowIndicator, inUse);
    } else {
        show(BuyWheelButton, true);
        show(UseWheelButton, false);
        show(UsedNowIndicator, false);
        // Needed only for a wheel not yet owned. A price equal to the balance is affordable.
        setBuyable(BuyWheelButton, PrefManager::money() >= wheel.price);
    }
}

void MarketController::BuyWheelButtonClicked() {
    const WheelContainer* w = wheels();
    if (!w || clickedindex < 0 || clickedindex >= static_cast<int32_t>(w->wheellist.size())) return;
    // A wheel already owned must not be paid for again.
    if (WheelClass_G::isWheelBought(clickedindex)) return;
    const int32_t price = w->wheellist[static_cast<size_t>(clickedindex)].price;
    const int32_t money = PrefManager::money();
    // The button is disabled while the coins are short; a call that reaches here anyway pays nothing.
    if (price < 0 || money < price) {
        rut::Log::diagnostic("MarketController: " + std::to_string(money) + " coins do not buy a wheel of " +
                             std::to_string(price));
        return;
    }
    // A bought wheel is put to use at once, so the panel goes straight to the in-use state without
    // passing through the use button.
    show(BuyWheelButton, false);
    show(UseWheelButton, false);
    show(UsedNowIndicator, true);
    // Stored before ShowMoney, so the label shows the reduced balance: 500 coins and a wheel at
    // 200 leave 300.
    PrefManager::setMoney(money - price);
    ShowMoney();
    Gprefs::setUsingWheelIndex(clickedindex);
    WheelClass_G::WheelBought(clickedindex);
}

void MarketController::UseWheelButtonClicked() {
    // Only owned wheels can be put to use; a previewed one has to be bought first.
    if (clickedindex < 0 || !WheelClass_G::isWheelBought(clickedindex)) return;
    show(BuyWheelButton, false);
    show(UseWheelButton, false);
    show(UsedNowIndicator, true);
    Gprefs::setUsingWheelIndex(clickedindex);
}

// ---------------------------------------------------------------------------------------------
// Showroom rig

void MarketController::OnPointerDown(const rut::Vector3& position) {
    firstpos = currentpos = {position.x, position.y, 0};
    if (camorbit) initialrotation = camorbit->localEulerAngles();
    canorbit = true;
}

void MarketController::OnPointerUp(const rut::Vector3&) { canorbit = false; }

// Takes in the frame's pointer events first, then turns the rig once from the latest position,
// however many moves arrived.
void MarketController::onFrame() {
    for (const rut::PointerInput& e : rut::Input::framePointers()) {
        // Only pointer 0 drives the rig, so a second finger neither restarts nor ends the drag.
        if (e.id != 0) continue;
        const rut::Vector3 p{e.position.x, e.position.y, 0};
        if (e.kind == rut::PointerInput::Kind::Down) {
            // The surface is judged at the press alone: a drag begun on the showroom goes on over
            // a button, and one begun on a button doesn't start halfway.
            if (pressTurnsShowroom(e.position)) OnPointerDown(p);
        } else if (e.kind == rut::PointerInput::Kind::Up) {
            if (canorbit) currentpos = p;
            OnPointerUp(p);
        } else if (canorbit) {
            currentpos = p;
        }
    }
    // orbitenable is tested after the events are read, so presses and releases are still tracked
    // while the wheel view holds the rig.
    if (!canorbit || !orbitenable || !camorbit) return;
    // The drag as a share of the screen width, which makes the turn independent of resolution. The
    // lower limit of 1 avoids dividing by a zero width.
    TurnMagnitudeY = (currentpos.x - firstpos.x) / static_cast<float>(std::max(1, rut::Screen::width()));
    // The angle is set from the starting rotation, not added to the current one, so error doesn't
    // build up. A drag of 270 pixels on a 1080 wide screen is 0.25, or 30 degrees; a full width is
    // 120.
    camorbit->setLocalEulerAngles(
        {initialrotation.x, initialrotation.y + TurnMagnitudeY * 120.0f, initialrotation.z});
}

// ---------------------------------------------------------------------------------------------

void layOutRow(const std::vector<rut::Ref<rut::SceneObject>>& buttons) {
    const float n = static_cast<float>(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* rt = buttons[i] ? buttons[i]->getComponent<rut::RectTransform>() : nullptr;
        // A missing button keeps its slot empty, and the others stay where they are.
        if (!rt) continue;
        const float x = (static_cast<float>(i) + 0.5f) / n;
        rt->anchorMin = {x, 0.5f};
        rt->anchorMax = {x, 0.5f};
        rt->anchoredPosition = {0, 0};
    }
}

// The showroom is the drag surface wherever no control takes the press, on the garage and the
// panels it stands on; a screen laid over it (the league board, the settings) keeps its presses, or
// a drag there would turn the hidden car.
bool MarketController::pressTurnsShowroom(const rut::Vector2& screenPixel) {
    rut::Graphic* hit = rut::UISystem::hitTest(screenPixel);
    if (!hit) return true;
    if (pointerOnControl(screenPixel)) return false;
    rut::Transform& garage = transform();
    // Climbs from the hit graphic: passing the garage means the graphic is part of it.
    for (rut::Transform* t = &hit->transform(); t; t = t->parent())
        if (t == &garage) return true;
    // Climbs from the garage instead, to accept a press on a panel that contains it. A graphic on
    // a separate branch matches neither climb and is refused.
    for (rut::Transform* t = garage.parent(); t; t = t->parent())
        if (t == &hit->transform()) return true;
    return false;
}

// Searches upward from the hit graphic, because a press often lands on a label or picture inside a
// button while the handler sits on a parent. Disabled handlers don't count.
bool pointerOnControl(const rut::Vector2& screenPixel) {
    rut::Graphic* hit = rut::UISystem::hitTest(screenPixel);
    if (!hit) return false;
    for (rut::Transform* t = &hit->transform(); t; t = t->parent())
        for (auto& c : t->object().components())
            if (c->isActiveAndEnabled() && dynamic_cast<rut::PointerHandler*>(c.get())) return true;
    return false;
}
