#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Vector3.h"
#include "platform/data/Template.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"

class MarketWorld;
struct CarContainer;
struct WheelContainer;

// The garage on the home screen: menu mode (owned cars, status, upgrades, the wheel shop) and
// market mode (every car of the catalogue, to buy), switched by showing one group of objects and
// hiding the other. A drag across the screen turns the showroom rig while the wheel shop is shut.
class MarketController : public rut::Component {
    RUT_COMPONENT(MarketController)
public:
    static inline rut::Ref<MarketController> instance;
    // Raised with a wheel index when the viewed wheel changes and when the menu opens; every car's
    // wheel set shows that wheel model while it is enabled.
    static inline rut::Event<int32_t> wheelclicked;

    std::vector<rut::Ref<rut::SceneObject>> menuUIS;  // entry 4: the menu's variant row
    std::vector<rut::Ref<rut::SceneObject>> marketUIS;

    // Market list. The created buttons go under marketCarRow, one per catalogue car.
    rut::Template carBuyButtonTemplate;
    rut::Ref<rut::Transform> marketCarRow;
    std::vector<rut::Ref<rut::SceneObject>> sliderCarbuttonsForMarket;
    std::vector<rut::Ref<rut::SceneObject>> tipsButtonsForMarket;
    int32_t carindex = 0;
    int32_t cartypeindex = 0;
    int32_t choosedprice = 0;
    rut::Ref<rut::Text> carNameText;
    rut::Ref<rut::Text> carPriceText;
    rut::Ref<rut::SceneObject> buyButton;
    rut::Ref<rut::SceneObject> alreadyhavebutton;
    rut::Ref<rut::SceneObject> rwBt;
    rut::Ref<MarketWorld> marketcarsworld;

    // Menu list.
    rut::Template carSelectButtonTemplate;
    rut::Ref<rut::Transform> menuCarRow;
    std::vector<rut::Ref<rut::SceneObject>> sliderCarButtonsForMenu;
    std::vector<rut::Ref<rut::SceneObject>> tipsButtonForMenu;
    rut::Ref<MarketWorld> menucarsworld;

    // Status panel; the sliders run from 0 to 10.
    rut::Ref<rut::SceneObject> statusPanel;
    rut::Ref<rut::Slider> sliderPower, sliderSuspension, sliderHandles;
    rut::Ref<rut::Text> textPower, textSuspension, textHandles;
    int32_t minPower = 0, maxPower = 10;
    int32_t minSuspension = 0, maxSuspension = 10;
    int32_t minHandles = 0, maxHandles = 10;

    rut::Ref<rut::Text> moneytext;

    // Wheel shop. The created wheel buttons go under sliderWheelButtons, one per catalogue wheel.
    rut::Ref<rut::SceneObject> UpgradeWheelButton;
    rut::Ref<rut::SceneObject> wheelpanel;
    rut::Template wheelbuttonTemplate;
    rut::Ref<rut::Transform> sliderWheelButtons;
    std::vector<rut::Ref<rut::SceneObject>> wheelButtons;
    rut::Ref<rut::SceneObject> BuyWheelButton;
    rut::Ref<rut::SceneObject> UseWheelButton;
    rut::Ref<rut::SceneObject> UsedNowIndicator;
    rut::Ref<rut::Text> wheelname;
    rut::Ref<rut::Text> wheelpricetext;
    int32_t clickedindex = -1;  // -1: the wheel in use
    rut::Ref<rut::Transform> WheelPOSCamOrbit;

    // Showroom rig.
    rut::Ref<rut::Transform> camorbit;
    bool orbitenable = true;
    bool canorbit = false;
    rut::Vector3 firstpos;
    rut::Vector3 currentpos;
    rut::Vector3 initialrotation;
    float TurnMagnitudeY = 0;

    void OpenMenu();
    void OpenMarket();
    void MarketSliderButtonClicked(int32_t index);
    void MarketTipButtonClicked(int32_t index);
    void BuyButtonClicked();
    void MenuCarButtonClicked(int32_t index);
    void MenuTypeButtonClicked(int32_t index);
    void UpgradeWheelButtonClicked();
    void WheelButtonClicked(int32_t index);
    void BuyWheelButtonClicked();
    void UseWheelButtonClicked();
    void OpenStatus();
    void CloseStatus();
    void OnSelectCar(int32_t _carIndex, int32_t _mod) { UpdateStatus(_carIndex, _mod); }
    void UpdateStatus(int32_t _carIndex, int32_t _mod);
    void AddMoney();
    void ShowMoney();
    void SetMarket();
    void SetMenu();
    void SetWheelUIs();
    void FilltheWheelList();
    void OpenReleatedMarketWheelsButton();
    void SetMarketWheelsButtonsAllUnpicked();
    void WheelModeON();
    void WheelModeOff();
    // Screen pixels, origin top left.
    void OnPointerDown(const rut::Vector3& position);
    void OnPointerUp(const rut::Vector3& position);

    // What a bought browsed variant gets: ownership, the car in use, the refresh. The coin path
    // runs it at once; the rewarded path when the advertisement reports its reward.
    void grantCar(int32_t car, int32_t variant);

    // The slider value 0..10 for a stat between min and max.
    static float sliderValue(int32_t value, int32_t min, int32_t max);
    // Whether a press at this window pixel starts the showroom drag.
    bool pressTurnsShowroom(const rut::Vector2& screenPixel);
    // Whether catalogue variant (car, type) has a template that loads.
    bool isVariantUsable(int32_t car, int32_t type) const;

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onDestroy() override;

private:
    const CarContainer* cars() const;
    const WheelContainer* wheels() const;
    int32_t carCount() const;
    int32_t variantCount(int32_t car) const;
    // Stored selections outside the catalogue, or a car in use that cannot be built, go back to
    // car 0 variant 0 and wheel 0 (stored back), and unusable catalogue entries are named once.
    void checkSelections();
    void createCarButtons(const rut::Template& tmpl, rut::Transform* row,
                          std::vector<rut::Ref<rut::SceneObject>>& list, const char* prefix, bool shown);
    bool checked_ = false;
};

// Lays out the buttons of a row evenly across its width, in list order.
void layOutRow(const std::vector<rut::Ref<rut::SceneObject>>& buttons);
// Whether a finger pressing at this window pixel lands on a control (button, field, slider).
bool pointerOnControl(const rut::Vector2& screenPixel);
