/*
 * Derives a line's tint and texture offset from the clock alone, so lines pulse in step.
 */
#include "course/linee.h"

#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

// fadeSpeed stays out of the data: it is always 1.
void linee::reflect(rut::TypeBuilder<linee>& t) {
    t.field("startColor", &linee::startColor).field("endColor", &linee::endColor);
}

void linee::onStart() { rn = getComponent<rut::MeshRenderer>(); }

void linee::onFrame() {
    if (!rn) return;
    const float T = rut::Time::time();
    const float s = T * fadeSpeed;
    // Time is folded into 0 to 2, and the next step makes a triangle of it: at 2.5 s r and pulse
    // are 0.5, at 3 s both are 1.
    const float r = rut::Mathf::clamp(s - 2 * std::floor(s / 2), 0.0f, 2.0f);
    const float pulse = rut::Mathf::clamp01(1 - std::fabs(r - 1));
    rn->material.tint = rut::Color::lerpUnclamped(startColor, endColor, pulse);
    rn->setTextureOffset({0, -T});
}
