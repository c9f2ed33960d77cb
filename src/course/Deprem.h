#pragma once
#include <cstdint>

#include "platform/core/Vector3.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// Earthquake platform: springs its rigid body up and down in legs of one unit, once, from the
// moment its object first becomes active.
class Deprem : public rut::Component {
    RUT_COMPONENT(Deprem)
public:
    float yaylanmaSuresi = 1;
    int32_t tekrarSayisi = 5;
    rut::Ref<rut::Rigidbody> rb;
    rut::Vector3 baslangicKonumu;
    rut::Vector3 hedefKonum;
    bool hareketYonuYukari = true;
    int32_t kalanTekrarSayisi = 0;

    void onStart() override;

private:
    void BaslaHareket();
    rut::Routine Yaylanma();
};
