#include "garage/UygunBT.h"

#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "garage/UpgradeBT.h"
#include "platform/data/Reflect.h"
#include "platform/scene/SceneObject.h"

void UygunBT::reflect(rut::TypeBuilder<UygunBT>&) {}

void UygunBT::onCreate() {
    instance = rut::Ref<UygunBT>(this);
    panel_ = transform().parent();
}

const rut::SceneObject* UygunBT::sitsOn() const {
    const rut::Transform* p = transform().parent();
    return p && p != panel_.get() ? &p->object() : nullptr;
}

void UygunBT::onStart() { refresh(); }

bool UygunBT::anyAffordable() {
    MainManager* mm = MainManager::instance.get();
    if (!mm) return false;
    const int32_t money = PrefManager::money();
    return money >= mm->GetMoney_Earning() || money >= mm->GetMoney_Power();
}

// Checked again whenever the coins change on the home screen, not only once: a badge left up
// after the coins were spent would promise an upgrade that cannot be paid.
void UygunBT::refresh() {
    UygunBT* b = instance.get();
    if (!b) return;
    const bool on = anyAffordable();
    b->object().setActive(on);
    rut::Transform* row = b->panel_.get();
    if (!on || !row) return;
    // Fuel first, then earnings: the first the coins reach carries the badge on its corner.
    const int32_t money = PrefManager::money();
    for (int id : {0, 1})
        for (int i = 0; i < row->childCount(); ++i) {
            rut::Transform* t = row->getChild(i);
            const UpgradeBT* u = t ? t->object().getComponent<UpgradeBT>() : nullptr;
            if (!u || u->myId != id || money < u->price()) continue;
            if (b->transform().parent() != t) b->transform().setParent(t, false);
            return;
        }
}
