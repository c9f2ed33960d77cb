/*
 * Passes a tap on a menu list button to the MarketController above it in the scene, with the
 * button's catalogue index.
 */
#include "garage/CarSelectButton.h"

#include "garage/MarketController.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Controls.h"

void CarSelectButton::reflect(rut::TypeBuilder<CarSelectButton>& t) {
    t.field("img", &CarSelectButton::img).field("index", &CarSelectButton::index);
}

void CarSelectButton::onCreate() {
    auto* b = getComponent<rut::Button>();
    if (!b) return;
    rut::Ref<CarSelectButton> self(this);
    b->onClick.addListener([self](const std::string&) {
        // The index is read at tap time, so it may be assigned after this listener is added.
        CarSelectButton* me = self.get();
        if (!me) return;
        if (auto* m = me->getComponentInParent<MarketController>()) m->MenuCarButtonClicked(me->index);
    });
}
