/*
 * Slides an arrow back and forth along a bar and shows the base amount multiplied by the zone
 * beneath it. Each frame onFrame moves the arrow, turns it round at an end, looks up the zone,
 * then refreshes the product and its text.
 */
#include "ui/MultiplierManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/data/Reflect.h"

namespace {
struct Zone {
    float from, below;
    int32_t multiplier;
};
// Zones include their lower bound and exclude the upper, so x = 33 is already x4, and they must
// meet without gaps.
constexpr std::array<Zone, 7> kZones{
    {{-180, -132, 2}, {-132, -85, 3}, {-85, -33, 4}, {-33, 33, 5}, {33, 85, 4}, {85, 132, 3}, {132, 180, 2}}};
}  // namespace

void MultiplierManager::reflect(rut::TypeBuilder<MultiplierManager>& t) {
    t.field("arrowmovement", &MultiplierManager::arrowmovement)
        .field("goright", &MultiplierManager::goright)
        .field("gainedPriceInitial", &MultiplierManager::gainedPriceInitial)
        .field("multipliergainedMoneytext", &MultiplierManager::multipliergainedMoneytext)
        .field("arrowMultiplier", &MultiplierManager::arrowMultiplier)
        .field("arrowSpeed", &MultiplierManager::arrowSpeed);
}

int32_t MultiplierManager::zoneAt(float x) {
    for (const Zone& z : kZones)
        if (x >= z.from && x < z.below) return z.multiplier;
    return 0;
}

void MultiplierManager::onFrame() {
    rut::RectTransform* arrow = arrowMultiplier.get();
    if (arrowmovement && arrow) {
        const rut::Vector2 target{goright ? 180.0f : -180.0f, -3.0f};
        rut::Vector2& at = arrow->anchoredPosition;
        const float dx = target.x - at.x, dy = target.y - at.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // arrowSpeed is a distance per frame, not per second.
        const float step = static_cast<float>(arrowSpeed);
        // Snapping to the target avoids overshooting it, and the zero test avoids dividing by zero
        // below.
        if (distance == 0 || (step >= 0 && distance <= step)) {
            at = target;
        } else {
            at.x += dx / distance * step;
            at.y += dy / distance * step;
        }
        const float ex = target.x - at.x, ey = target.y - at.y;
        if (std::sqrt(ex * ex + ey * ey) < 0.2f) goright = !goright;
    }
    // At x = 180 zoneAt returns 0, so the last multiplier stands instead of blanking the amount.
    if (arrow)
        if (const int32_t m = zoneAt(arrow->anchoredPosition.x); m != 0) multiplier = m;
    // Multiplied in 64 bits and then clamped: 500000000 times 5 exceeds int32_t and shows as
    // 2147483647.
    const int64_t money = static_cast<int64_t>(gainedPriceInitial) * multiplier;
    multipliergainedmoney = static_cast<int32_t>(std::clamp<int64_t>(money, INT32_MIN, INT32_MAX));
    if (rut::Text* t = multipliergainedMoneytext.get()) t->setText(std::to_string(multipliergainedmoney));
}
