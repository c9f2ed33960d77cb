#pragma once
#include "game/Singleton.h"
#include "platform/core/Event.h"
#include "platform/data/Sprite.h"
#include "platform/ui/Graphic.h"

// The gear button: each click flips between forward and reverse.
class Gear : public Singleton<Gear> {
    RUT_COMPONENT(Gear)
public:
    rut::Ref<rut::Image> myImg;
    rut::Sprite on, off;
    rut::Ref<rut::Text> myText;  // says D (forward) or R (reverse)
    static inline rut::Event<bool> onGearChanged;
    bool isGearUp = true;

    void OnClick();
    void OnAwake() override;
    void onStart() override;
};
