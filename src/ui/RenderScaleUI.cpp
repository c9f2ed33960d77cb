/*
 * Keeps no state but the stored preference: a click finds the stored value among the fixed steps,
 * stores the next one and reads it back for the label.
 */
#include "ui/RenderScaleUI.h"

#include <cmath>
#include <string>

#include "platform/data/Reflect.h"
#include "platform/store/Store.h"

namespace {
constexpr const char* kKey = "renderScale";
constexpr float kSteps[] = {0.0f, 1.0f, 0.75f, 0.5f};
}  // namespace

void RenderScaleUI::reflect(rut::TypeBuilder<RenderScaleUI>& t) {
    t.field("label", &RenderScaleUI::label).method("RenderScaleClicked", &RenderScaleUI::RenderScaleClicked);
}

void RenderScaleUI::onEnable() { refresh(); }

void RenderScaleUI::RenderScaleClicked() {
    const float now = rut::Prefs::getFloat(kKey, 0.0f);
    size_t i = 0;
    // A float needs a tolerance here. A value matching no step leaves i at 0, so the click stores
    // 1.0; from 0.5 (i = 3) it wraps to 0.
    for (size_t k = 0; k < std::size(kSteps); ++k)
        if (std::abs(kSteps[k] - now) < 0.01f) i = k;
    rut::Prefs::setFloat(kKey, kSteps[(i + 1) % std::size(kSteps)]);
    refresh();
}

void RenderScaleUI::refresh() {
    if (!label) return;
    const float v = rut::Prefs::getFloat(kKey, 0.0f);
    label->text =
        v <= 0 ? "QUALITY: AUTO" : "QUALITY: " + std::to_string(static_cast<int>(std::lround(v * 100))) + "%";
}
