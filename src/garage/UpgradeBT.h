#pragma once
#include <cstdint>
#include <vector>

#include "platform/data/CallList.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"

class Carcontroller;

// An upgrade button: fuel (0), earnings (1) or the wheel power of the car (2). It shows level and
// price, covers itself while the coins do not reach, and on a tap pays and upgrades, or offers the
// upgrade for a rewarded advertisement when the coins are short.
class UpgradeBT : public rut::Component {
    RUT_COMPONENT(UpgradeBT)
public:
    // The power level from which the wheels grow no more; the button shows MAX there.
    static constexpr int32_t kMaxPowerLevel = 10;

    int32_t myId = 0;
    std::vector<int32_t> priceList{0};
    std::vector<rut::Ref<UpgradeBT>> otherButtons;
    rut::CallList onUpgrade;
    rut::Ref<rut::Text> lvText;
    rut::Ref<rut::Text> priceText;
    rut::Ref<rut::SceneObject> closedObj;

    int32_t getLevel() const;
    void setLevel(int32_t v);

    void Init();
    void OnClick();
    void Upgrade();

    // The price of the next upgrade of this button, and the level it shows.
    int32_t price() const;
    int32_t shownLevel() const;
    // The wheel power has reached its cap: nothing more to buy.
    bool atMax() const;

    // The car the power upgrade goes to: the car in play during a run; on the home screen, where
    // no car is in play, the car in use.
    static int32_t powerCarIndex();

    void onStart() override;
    void onEnable() override;

private:
    static Carcontroller* carInPlay();
    rut::TweenHandle pop_;
    float popProgress_ = 0;
    rut::Vector3 popBase_;
    bool started_ = false;
};
