/*
 * Scales its object from `from` to 1 after each enabling, on unscaled time, then stays idle.
 */
#include "ui/PopIn.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

void PopIn::reflect(rut::TypeBuilder<PopIn>& t) {
    t.field("duration", &PopIn::duration).field("from", &PopIn::from);
}

void PopIn::onEnable() {
    t_ = 0;
    transform().setLocalScale({from, from, 1});
}

void PopIn::onFrame() {
    if (t_ >= 1) return;
    // The cap makes the last step land on t_ = 1, and the floor of 0.01 avoids dividing by zero.
    t_ = std::min(1.0f, t_ + rut::Time::unscaledDeltaTime() / std::max(0.01f, duration));
    // Ease out with a small overshoot.
    const float c = 1.7f, u = t_ - 1;
    // Gives 0 at u = -1 and 1 at u = 0, with a peak near 1.1 at t_ = 0.58; from 0.85 that is a
    // scale of about 1.015.
    const float e = 1 + (c + 1) * u * u * u + c * u * u;
    const float k = from + (1 - from) * e;
    transform().setLocalScale({k, k, 1});
}
