/*
 * Passes a tap on a market list button to the MarketController above it in the scene, with the
 * index that createCarButtons assigned.
 */
#include "garage/CarBuyButton.h"

#include "garage/MarketController.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Controls.h"

void CarBuyButton::reflect(rut::TypeBuilder<CarBuyButton>& t) {
    t.field("img", &CarBuyButton::img).field("index", &CarBuyButton::index);
}

void CarBuyButton::onStart() {
    auto* b = getComponent<rut::Button>();
    if (!b) return;
    // The listener holds a Ref, so a tap after this component is gone does nothing.
    rut::Ref<CarBuyButton> self(this);
    b->onClick.addListener([self](const std::string&) {
        CarBuyButton* me = self.get();
        if (!me) return;
        if (auto* m = me->getComponentInParent<MarketController>()) m->MarketSliderButtonClicked(me->index);
    });
}
