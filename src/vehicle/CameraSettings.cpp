/*
 * Keeps one settings object across scene loads and eases its height and side angle by speed: 12
 * and 25 below 40, 15 and 0 from there up. Without a manager the values stay as they are.
 */
#include "vehicle/CameraSettings.h"

#include "game/MainManager.h"
#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"

void CameraSettings::reflect(rut::TypeBuilder<CameraSettings>& t) {
    t.field("yUzaklik", &CameraSettings::yUzaklik)
        .field("yRotation", &CameraSettings::yRotation)
        .field("distance", &CameraSettings::distance)
        .field("height", &CameraSettings::height)
        .field("fov", &CameraSettings::fov);
}

void CameraSettings::onStart() {
    // A later copy, as when its scene loads again, removes itself and leaves the first in charge.
    if (instance && instance.get() != this) {
        rut::destroy(object());
        return;
    }
    instance = this;
    object().markSurviveLoads();
}

void CameraSettings::onFrame() {
    const MainManager* mm = MainManager::instance.get();
    if (!mm) return;
    // A step of 0.02 seconds closes 1.1% of the gap; the clamp keeps a long frame from
    // overshooting.
    const float f = rut::Mathf::clamp01(0.55f * rut::Time::deltaTime());
    // The speed figure, not the shown one: 40 here reads 80 on the screen.
    const bool slow = mm->carKMH < 40;
    height += ((slow ? 12.0f : 15.0f) - height) * f;
    yRotation += ((slow ? 25.0f : 0.0f) - yRotation) * f;
}
