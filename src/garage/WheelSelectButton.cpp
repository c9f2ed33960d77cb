/*
 * Wires the Button on its own object so that a tap reaches the MarketController among its parents;
 * an object without a Button gets no wiring.
 */
#include "garage/WheelSelectButton.h"

#include "garage/MarketController.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Controls.h"

void WheelSelectButton::reflect(rut::TypeBuilder<WheelSelectButton>& t) {
    t.field("img", &WheelSelectButton::img).field("index", &WheelSelectButton::index);
}

void WheelSelectButton::onCreate() {
    auto* b = getComponent<rut::Button>();
    if (!b) return;
    // The listener holds a Ref instead of `this` and does nothing when it no longer yields the
    // component.
    rut::Ref<WheelSelectButton> self(this);
    b->onClick.addListener([self](const std::string&) {
        WheelSelectButton* me = self.get();
        if (!me) return;
        // The controller numbers the wheel buttons from 1.
        if (auto* m = me->getComponentInParent<MarketController>()) m->WheelButtonClicked(me->index + 1);
    });
}
