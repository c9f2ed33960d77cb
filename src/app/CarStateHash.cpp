/*
 * Turns the truck's motion into hashes for comparing drives. ofAutopilotPass() seeds the random
 * generator before the engine exists, binds a fresh in-memory store and steps the game at a fixed
 * 1/60 s. Each frame goes into one hash for the whole drive and one for the current run. Prefs is
 * left unbound afterwards, whatever store it had before.
 */
#include "app/CarStateHash.h"

#include <cstring>
#include <string>

#include "app/Autopilot.h"
#include "game/EngineSetup.h"
#include "platform/core/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Store.h"
#include "vehicle/CarManager.h"
#include "vehicle/Carcontroller.h"
#include "vehicle/MonsterTruckController.h"

namespace {

// Xor, then multiply, byte by byte, so the order of the data matters, and 0.0 and -0.0 hash
// differently.
uint64_t mix(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

uint64_t mixBody(uint64_t h, const rut::Rigidbody& b) {
    const rut::Vector3 p = b.position(), v = b.velocity(), w = b.angularVelocity();
    const rut::Quaternion q = b.rotation();
    const float f[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z};
    return mix(h, f, sizeof f);
}

// No game minute takes this many frames: a drive stuck on a screen stops here.
constexpr long long kFramesPerRunLimit = 60LL * 300;

}  // namespace

void CarStateHash::addFrame() {
    const CarManager* cm = CarManager::Instance.get();
    const Carcontroller* car = cm ? cm->myCar.get() : nullptr;
    const MonsterTruckController* truck = car ? car->truck.get() : nullptr;
    if (!truck || !truck->rb) return;
    const int frame = rut::Engine::current().time().frameCount;
    hash_ = mix(hash_, &frame, sizeof frame);
    hash_ = mixBody(hash_, *truck->rb);
    for (const auto& w : truck->wheels)
        if (w) hash_ = mixBody(hash_, *w);
}

CarStateHash::Pass CarStateHash::ofAutopilotPass(int runs, uint32_t seed) {
    Pass out;
    rut::Random::initState(seed);
    auto store = rut::Store::openInMemory();
    rut::Prefs::bind(store.get());
    std::string why;
    auto engine = makeGameEngine({.store = store.get()}, why);
    if (engine && engine->loadSceneNow(0)) {
        Autopilot pilot;
        CarStateHash whole, run;
        // Two runs allow 36000 frames; a whole pass (0) gets the allowance of 16 runs, 288000.
        const long long limit = kFramesPerRunLimit * (runs > 0 ? runs : 16);
        while (out.frames < limit) {
            if (runs > 0 ? pilot.runs() >= runs : pilot.passDone()) {
                out.finished = true;
                break;
            }
            pilot.beforeFrame();
            engine->frame(1.0 / 60.0);
            ++out.frames;
            whole.addFrame();
            run.addFrame();
            // beforeFrame() counts a run once its end screen shows, so that frame closes the run's
            // hash and later ones go to the next.
            if (pilot.runs() > static_cast<int>(out.runs.size())) {
                out.runs.push_back(run.value());
                run = CarStateHash{};
            }
        }
        out.whole = whole.value();
    }
    // Objects may still write to the store as they go, so the engine goes before the store is
    // unbound.
    engine.reset();
    rut::Prefs::bind(nullptr);
    return out;
}
