#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// The menu's badge that says an upgrade is affordable: shown while the coins reach the fuel or
// the earnings upgrade (the power price does not count), on the corner of the one they reach.
class UygunBT : public rut::Component {
    RUT_COMPONENT(UygunBT)
public:
    static inline rut::Ref<UygunBT> instance;

    // Shows or hides the badge for the coins now stored.
    static void refresh();
    static bool anyAffordable();

    // The upgrade button the badge sits on, while it shows.
    const rut::SceneObject* sitsOn() const;

    void onCreate() override;
    void onStart() override;

private:
    rut::Ref<rut::Transform> panel_;  // the upgrade buttons' row, where the badge starts
};
