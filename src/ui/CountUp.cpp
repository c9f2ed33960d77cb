/*
 * Animates a whole number on the object's text with a tween over a float. `target_` holds the
 * exact integer from the start of play, and the three ways a count can end, at once, on completion
 * or by disabling, finish by showing it.
 */
#include "ui/CountUp.h"

#include <string>

#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Graphic.h"

void CountUp::reflect(rut::TypeBuilder<CountUp>& t) { t.field("duration", &CountUp::duration); }

void CountUp::show(int32_t value) {
    if (auto* text = object().getComponent<rut::Text>()) text->setText(std::to_string(value));
}

void CountUp::play(int32_t from, int32_t to) {
    // A count still running must stop first, or its setter would go on writing over the new one.
    tween_.kill();
    target_ = to;
    value_ = static_cast<float>(from);
    show(from);
    if (from == to || duration <= 0) {
        show(to);
        return;
    }
    tween_ = rut::Tween::to(
                 *this, [this] { return value_; },
                 [this](float v) {
                     value_ = v;
                     show(rut::Mathf::truncToInt(v));
                 },
                 static_cast<float>(to), duration)
                 .setEase(rut::Ease::OutQuad)
                 .setUnscaledTime()
                 .onComplete([this] { show(target_); });
}

void CountUp::onDisable() {
    // A panel closed mid-count keeps the true figure.
    if (tween_.isActive()) {
        tween_.kill();
        show(target_);
    }
}
