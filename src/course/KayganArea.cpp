#include "course/KayganArea.h"

#include "course/CourseCar.h"
#include "platform/data/Reflect.h"
#include "platform/physics/Collider.h"
#include "vehicle/Carcontroller.h"

void KayganArea::reflect(rut::TypeBuilder<KayganArea>& t) { t.field("isDesert", &KayganArea::isDesert); }

void KayganArea::onTriggerEnter(rut::Collider& other) {
    if (!course::isPlayerCarPart(other)) return;
    Carcontroller* car = course::playerCar();
    if (!car) return;
    // Leaving does nothing: the slide runs out on the car's own timer.
    car->SetKaymaEfekti(false);
    if (isDesert && car->desertParticle) car->desertParticle->play();
}
