#pragma once
#include <vector>

namespace rut {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key
};

enum class CurveWrap { Clamp, Loop, PingPong };

// A curve of keys joined by cubic Hermite segments whose slopes are the keys' tangents. Keys stay
// sorted by time. Outside the keyed range the wrap modes apply (clamp holds the end values).
class AnimationCurve {
public:
    std::vector<Keyframe> keys;
    CurveWrap preWrap = CurveWrap::Clamp;
    CurveWrap postWrap = CurveWrap::Clamp;

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k);

    float evaluate(float time) const;
    // Inserts a key in time order; returns its index.
    int addKey(float time, float value);
    int addKey(const Keyframe& key);
    int length() const { return static_cast<int>(keys.size()); }

    static AnimationCurve constant(float timeStart, float timeEnd, float value);
    static AnimationCurve linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve easeInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
};

}  // namespace rut
