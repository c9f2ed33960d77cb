/*
 * Evaluates keyed curves: a time outside the keys is first wrapped into their range, then the two
 * keys around it are found by binary search and blended with a cubic Hermite. The search relies on
 * keys sorted by time, which the constructor and addKey maintain but direct edits of the public
 * list must preserve.
 */
#include "platform/core/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Mathf.h"

namespace rut {

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {
    // Stable, so keys sharing a time keep their given order, which decides the value at that time.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

int AnimationCurve::addKey(float time, float value) { return addKey(Keyframe{time, value, 0, 0}); }

int AnimationCurve::addKey(const Keyframe& key) {
    // Finds the first later key, so a new key goes after those with an equal time.
    auto it = std::upper_bound(keys.begin(), keys.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    it = keys.insert(it, key);
    return static_cast<int>(it - keys.begin());
}

static float wrapTime(float t, float start, float end, CurveWrap mode) {
    float len = end - start;
    // Keys all at one time leave no length to wrap over.
    if (len <= 0.0f) return start;
    switch (mode) {
        case CurveWrap::Clamp:
            return Mathf::clamp(t, start, end);
        case CurveWrap::Loop:
            return start + Mathf::repeat(t - start, len);
        case CurveWrap::PingPong:
            return start + Mathf::pingPong(t - start, len);
    }
    return t;
}

float AnimationCurve::evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (keys.size() == 1) return keys[0].value;
    const float start = keys.front().time, end = keys.back().time;
    if (time < start)
        time = wrapTime(time, start, end, preWrap);
    else if (time > end)
        time = wrapTime(time, start, end, postWrap);

    // Picks the segment with a.time <= time < b.time. With keys at 0, 1, 1 and 2, time 1 starts
    // from the second key at 1, which makes a jump.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    if (it == keys.begin()) return keys.front().value;
    if (it == keys.end()) return keys.back().value;
    const Keyframe& a = *(it - 1);
    const Keyframe& b = *it;
    float dt = b.time - a.time;
    if (dt <= 0.0f) return b.value;
    // An infinite tangent is a step: hold the left value.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    float s = (time - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per unit of time, so dt scales them to the segment. Halfway between
    // values 0 and 10 with flat tangents, the weights 0.5 and 0.5 give 5.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

AnimationCurve AnimationCurve::constant(float t0, float t1, float v) {
    return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}});
}

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so a single key with the first value remains.
    if (t0 == t1) return AnimationCurve({{t0, v0, 0, 0}});
    float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({{t0, v0, 0, 0}});
    // Flat at both ends: a quarter of the way from 0 to 1 gives 0.15625.
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

}  // namespace rut
