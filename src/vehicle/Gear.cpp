/*
 * Keeps one forward/reverse flag and mirrors it in the label and the sprite; a click flips it,
 * redraws both and then tells the listeners of onGearChanged, true meaning forward.
 */
#include "vehicle/Gear.h"

#include "platform/data/Reflect.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Controls.h"

void Gear::reflect(rut::TypeBuilder<Gear>& t) {
    t.field("myImg", &Gear::myImg)
        .field("on", &Gear::on)
        .field("off", &Gear::off)
        .field("myText", &Gear::myText)
        .method("OnClick", &Gear::OnClick);
}

void Gear::OnAwake() { isGearUp = true; }

void Gear::onStart() {
    if (myText) myText->text = isGearUp ? "D" : "R";
    if (auto* b = getComponent<rut::Button>())
        b->onClick.addListener([this](const std::string&) { OnClick(); });
}

void Gear::OnClick() {
    isGearUp = !isGearUp;
    if (myImg) myImg->sprite = isGearUp ? on : off;
    if (myText) myText->text = isGearUp ? "D" : "R";
    onGearChanged.invoke(isGearUp);
    // Stop a shrink still running and restore full size, so quick clicks start from the same
    // scale.
    rut::Tween::killTweensOf(transform());
    transform().setLocalScale({1, 1, 1});
    rut::Tween::scale(transform(), 0.9f, 0.3f);
}
