/*
 * Polls the stored balance each frame and moves the displayed number towards it in real time, so
 * it also runs while game time is paused.
 */
#include "ui/CoinBalanceText.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/PrefManager.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

void CoinBalanceText::reflect(rut::TypeBuilder<CoinBalanceText>& t) {
    t.field("text", &CoinBalanceText::text).field("countSeconds", &CoinBalanceText::countSeconds);
}

void CoinBalanceText::onEnable() {
    if (!text) text = rut::Ref<rut::Text>(getComponent<rut::Text>());
    shown_ = static_cast<float>(PrefManager::money());
    rate_ = 0;
    show();
}

void CoinBalanceText::onFrame() {
    const float target = static_cast<float>(PrefManager::money());
    if (shown_ == target) return;
    // The rate is fixed when a count starts: 100 to 600 over one second is 500 a second. The lower
    // bounds prevent division by zero and a stalled count.
    if (rate_ == 0) rate_ = std::max(1.0f, std::abs(target - shown_) / std::max(0.05f, countSeconds));
    const float step = rate_ * rut::Time::unscaledDeltaTime();
    // Landing exactly on the target lets the equality tests end the count.
    shown_ = std::abs(target - shown_) <= step ? target : shown_ + (target > shown_ ? step : -step);
    if (shown_ == target) rate_ = 0;
    show();
}

void CoinBalanceText::show() {
    if (text) text->setText(std::to_string(static_cast<long long>(std::floor(shown_ + 0.5f))));
}
