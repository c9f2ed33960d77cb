#include "garage/UygunBT.h"

#include "game/MainManager.h"
#include "game/PrefManager.h"
#include "platform/data/Reflect.h"
#include "platform/scene/SceneObject.h"

void UygunBT::reflect(rut::TypeBuilder<UygunBT>&) {}

void UygunBT::onCreate() { instance = rut::Ref<UygunBT>(this); }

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
    if (UygunBT* b = instance.get()) b->object().setActive(anyAffordable());
}
