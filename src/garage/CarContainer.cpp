/*
 * Answers questions about the car and wheel catalogues and keeps what the player owns and has
 * upgraded. Base figures come from the loaded lists, while upgrade levels, purchases and the
 * current selection live in the persistent store under keys built from indices. A displayed stat
 * joins the two: the variant's base plus its stored level. The ownership components grant the
 * first car variant and the first wheel on creation, so a fresh store already has something to
 * use.
 */
#include "garage/CarContainer.h"

#include "game/PrefManager.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"

void Car::reflect(rut::TypeBuilder<Car>& t) {
    t.field("template", &Car::templateObj)
        .field("carImg", &Car::carImg)
        .field("price", &Car::price)
        .field("power", &Car::power)
        .field("suspension", &Car::suspension)
        .field("handles", &Car::handles);
}

void CarData::reflect(rut::TypeBuilder<CarData>& t) {
    t.field("carName", &CarData::carName).field("mods", &CarData::mods);
}

void CarContainer::reflect(rut::TypeBuilder<CarContainer>& t) { t.field("cars", &CarContainer::cars); }

int32_t CarContainer::getCurrentCarIndex() const { return Gprefs::UsingCarIndex(); }

// The argument is ignored: one stored type serves whichever car is in use, so code that changes
// the car must also check that the type suits it.
int32_t CarContainer::getCurrentCarMod(int32_t) const { return Gprefs::UsingCarType(); }

// The result points into the catalogue's own vector, so it holds only while those lists stay
// unchanged.
const Car* CarContainer::GetCar(int32_t c, int32_t m) const {
    if (c < 0 || c >= static_cast<int32_t>(cars.size())) return nullptr;
    const auto& mods = cars[static_cast<size_t>(c)].mods;
    if (m < 0 || m >= static_cast<int32_t>(mods.size())) return nullptr;
    return &mods[static_cast<size_t>(m)];
}

const Car* CarContainer::getCurrentCar() const { return GetCar(getCurrentCarIndex(), getCurrentCarMod()); }

std::string CarContainer::GetCarName(int32_t c) const {
    return c >= 0 && c < static_cast<int32_t>(cars.size()) ? cars[static_cast<size_t>(c)].carName
                                                           : std::string();
}

namespace {
// The underscore keeps index pairs apart: car 1 variant 12 gives "1_12", car 11 variant 2 gives
// "11_2". Changing the format would orphan the levels already stored.
std::string levelKey(const char* prefix, int32_t c, int32_t m) {
    return prefix + std::to_string(c) + "_" + std::to_string(m);
}
}  // namespace

int32_t CarContainer::getPowerLevel(int32_t c, int32_t m) {
    return rut::Prefs::getInt(levelKey("carPower_", c, m), 0);
}
int32_t CarContainer::getSuspensionLevel(int32_t c, int32_t m) {
    return rut::Prefs::getInt(levelKey("carSuspension_", c, m), 0);
}
int32_t CarContainer::getHandlingLevel(int32_t c, int32_t m) {
    return rut::Prefs::getInt(levelKey("carHandling_", c, m), 0);
}
void CarContainer::setPowerLevel(int32_t c, int32_t m, int32_t v) {
    rut::Prefs::setInt(levelKey("carPower_", c, m), v);
}
void CarContainer::setSuspensionLevel(int32_t c, int32_t m, int32_t v) {
    rut::Prefs::setInt(levelKey("carSuspension_", c, m), v);
}
void CarContainer::setHandlingLevel(int32_t c, int32_t m, int32_t v) {
    rut::Prefs::setInt(levelKey("carHandling_", c, m), v);
}

// Each power level adds 10 to the base: base 120 at level 3 gives 150.
int32_t CarContainer::getPowerValue(int32_t c, int32_t m) const {
    const Car* car = GetCar(c, m);
    return (car ? car->power : 0) + getPowerLevel(c, m) * 10;
}
// Suspension counts from one above its base, so base 2 at level 3 gives 6.
int32_t CarContainer::getSuspensionValue(int32_t c, int32_t m) const {
    const Car* car = GetCar(c, m);
    return (car ? car->suspension : 0) + getSuspensionLevel(c, m) + 1;
}
int32_t CarContainer::getHandlingValue(int32_t c, int32_t m) const {
    const Car* car = GetCar(c, m);
    return (car ? car->handles : 0) + getHandlingLevel(c, m);
}

void Wheel::reflect(rut::TypeBuilder<Wheel>& t) {
    t.field("wheelname", &Wheel::wheelname)
        .field("price", &Wheel::price)
        .field("wheelimage", &Wheel::wheelimage);
}

void WheelContainer::reflect(rut::TypeBuilder<WheelContainer>& t) {
    t.field("wheellist", &WheelContainer::wheellist);
}

void TireItem::reflect(rut::TypeBuilder<TireItem>& t) {
    t.field("joints", &TireItem::joints)
        .field("meshList", &TireItem::meshList)
        .field("center", &TireItem::center);
}

void CarClass_G::reflect(rut::TypeBuilder<CarClass_G>&) {}

// Runs on each creation, which is harmless: granting a variant again just writes the same 1.
void CarClass_G::onCreate() {
    Instance = rut::Ref<CarClass_G>(this);
    Carbought(0, 0);
}

// The two indices are joined without a separator, as stored data already has them.
bool CarClass_G::isCarbought(int32_t c, int32_t t) {
    return rut::Prefs::getInt("iscarbought" + std::to_string(c) + std::to_string(t), 0) == 1;
}

void CarClass_G::Carbought(int32_t c, int32_t t) {
    rut::Prefs::setInt("iscarbought" + std::to_string(c) + std::to_string(t), 1);
    // The maximum only rises: buying type 1 after type 2 leaves it at 2.
    if (GetMaksimumBoughtType(c) < t) rut::Prefs::setInt("maxcartype" + std::to_string(c), t);
}

// Gives 0 both when type 0 is the highest bought and when nothing is, so ownership itself must be
// asked of isCarbought.
int32_t CarClass_G::GetMaksimumBoughtType(int32_t c) {
    return rut::Prefs::getInt("maxcartype" + std::to_string(c), 0);
}

void WheelClass_G::reflect(rut::TypeBuilder<WheelClass_G>&) {}

void WheelClass_G::onCreate() {
    Instance = rut::Ref<WheelClass_G>(this);
    WheelBought(0);
}

bool WheelClass_G::isWheelBought(int32_t w) {
    return rut::Prefs::getInt("iswheelbought" + std::to_string(w), 0) == 1;
}

void WheelClass_G::WheelBought(int32_t w) { rut::Prefs::setInt("iswheelbought" + std::to_string(w), 1); }
