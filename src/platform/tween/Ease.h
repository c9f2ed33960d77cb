#pragma once
#include <span>
#include <utility>

namespace rut {

// How a tween's progress (0 to 1 in time) maps to progress of the value. Every ease gives 0 at 0
// and 1 at 1; Back and Elastic overshoot in between.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased value of t; t is clamped to [0, 1].
float evaluateEase(Ease ease, float t);

// Data files name eases in lowerCamelCase: "linear", "outBounce", "inOutQuad".
std::span<const std::pair<Ease, const char*>> enumNames(Ease);

}  // namespace rut
