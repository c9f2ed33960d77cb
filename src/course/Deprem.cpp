/*
 * Moves the platform through a fixed number of legs, alternately up and down. BaslaHareket sets
 * the next target and starts Yaylanma, which steps towards it with physics and then calls
 * BaslaHareket again until the count runs out.
 */
#include "course/Deprem.h"

#include "platform/core/Mathf.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Transform.h"

void Deprem::reflect(rut::TypeBuilder<Deprem>& t) {
    t.field("yaylanmaSuresi", &Deprem::yaylanmaSuresi).field("tekrarSayisi", &Deprem::tekrarSayisi);
}

void Deprem::onStart() {
    rb = getComponent<rut::Rigidbody>();
    baslangicKonumu = transform().position();
    hedefKonum = baslangicKonumu;
    kalanTekrarSayisi = tekrarSayisi;
    BaslaHareket();
}

void Deprem::BaslaHareket() {
    if (kalanTekrarSayisi <= 0) return;
    --kalanTekrarSayisi;
    // Targets build on the previous target, not on the position reached, so shortfalls do not add
    // up. From height 10 with five legs they are 11, 10, 11, 10, 11: an odd count ends one unit
    // up.
    hedefKonum = hedefKonum + (hareketYonuYukari ? rut::Vector3::up() : -rut::Vector3::up());
    hareketYonuYukari = !hareketYonuYukari;
    startRoutine(Yaylanma());
}

rut::Routine Deprem::Yaylanma() {
    if (yaylanmaSuresi <= 0) {
        // A leg of no length jumps; waiting a step keeps many such legs from nesting without end.
        const rut::Vector3 p = transform().position();
        if (rb)
            rb->movePosition({p.x, hedefKonum.y, p.z});
        else
            transform().setPosition({p.x, hedefKonum.y, p.z});
        co_await rut::physicsStep();
    }
    float elapsed = 0;
    while (elapsed < yaylanmaSuresi) {
        const float t = rut::Mathf::clamp01(elapsed / yaylanmaSuresi);
        const rut::Vector3 p = transform().position();
        // Blends from the current height, not the leg's start, so the pull grows as t rises. Only
        // y is driven; x and z keep their present values.
        const rut::Vector3 next{p.x, p.y + (hedefKonum.y - p.y) * t, p.z};
        // Without a body (content error) the platform still moves, just without pushing.
        if (rb)
            rb->movePosition(next);
        else
            transform().setPosition(next);
        elapsed += rut::Time::fixedDeltaTime();
        co_await rut::physicsStep();
    }
    BaslaHareket();
}
