#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// The menu's badge that says an upgrade is affordable: shown while the coins reach the fuel or
// the earnings upgrade (the power price does not count).
class UygunBT : public rut::Component {
    RUT_COMPONENT(UygunBT)
public:
    static inline rut::Ref<UygunBT> instance;

    // Shows or hides the badge for the coins now stored.
    static void refresh();
    static bool anyAffordable();

    void onCreate() override;
    void onStart() override;
};
