#pragma once
#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

// A number that counts up on its text when a panel shows a reward: from `from` to the figure over
// `duration` seconds of real time (end panels open while the game's time runs on). target() is the
// true figure from the moment play() is called, for whoever must not wait for the count.
class CountUp : public rut::Component {
    RUT_COMPONENT(CountUp)
public:
    float duration = 1.0f;

    void play(int32_t from, int32_t to);
    int32_t target() const { return target_; }
    bool counting() const { return tween_.isActive(); }

    void onDisable() override;

private:
    void show(int32_t value);
    int32_t target_ = 0;
    float value_ = 0;
    rut::TweenHandle tween_;
};
