/*
 * Spins a coin and pays it out once. The car's trigger and the debug key both end in OnClaim,
 * where actived blocks repeats before the tweens, burst, balance, haptic and sound are started.
 */
#include "course/Coin.h"

#include "course/CourseCar.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/tween/Tween.h"
#include "ui/FxMngr.h"
#include "ui/HapticMngr.h"
#include "ui/SoundMngr.h"
#include "ui/UIManager.h"

void Coin::reflect(rut::TypeBuilder<Coin>& t) {
    t.field("dolar", &Coin::dolar).field("prt", &Coin::prt).method("OnClaim", &Coin::OnClaim);
}

void Coin::onFrame() {
    if (dolar) dolar->rotate({0, kSpinDegreesPerSecond * rut::Time::deltaTime(), 0});
    if (rut::Input::debugKeys() && rut::Input::getKeyDown(rut::Key::Space)) OnClaim();
}

void Coin::onTriggerEnter(rut::Collider& other) {
    if (course::isPlayerCarPart(other)) OnClaim();
}

void Coin::OnClaim() {
    // The first claim wins: every further collider of the car, in this step or later, finds it set.
    if (actived) return;
    actived = true;
    if (dolar) {
        // The callback holds its own copy of prt, so it does not reach back into the coin when the
        // flight ends.
        rut::Tween::move(*dolar, {0, kFlyHeight, 0}, kFlyTime).setRelative().onComplete([p = prt] {
            if (p) p->play();
        });
        // The delay equals the flight time, so shrinking starts at the top and ends 0.35 s after
        // the claim.
        rut::Tween::scale(*dolar, 0.0f, kShrinkTime).setDelay(kFlyTime);
    } else if (prt) {
        prt->play();
    }
    FxMngr::Burst(FxKind::Coin, dolar ? dolar->position() : transform().position());
    if (UIManager* ui = UIManager::Instance.get()) ui->AddCoin();
    HapticMngr::HapticMedium();
    SoundMngr::Play("coin");
}
