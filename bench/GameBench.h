#pragma once
// The game as the benches run it: the home scene at a play position, the run started, the finger
// on the steering wheel; optionally with loose boxes beside the road.
#include <memory>
#include <string>
#include <vector>

#include "game/EngineSetup.h"
#include "game/MainManager.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Store.h"
#include "platform/ui/UISystem.h"

namespace bench {

struct Game {
    std::unique_ptr<rut::Store> store = rut::Store::openInMemory();
    std::unique_ptr<rut::Engine> engine;
    rut::PhysicsWorld* physics = nullptr;

    // `press`: hold the wheel (full gas, straight on) once the run has started.
    explicit Game(int looseBoxes, int playPosition = 0, bool press = true) {
        rut::Log::setEcho(false);
        rut::Prefs::bind(store.get());
        // Fuel to spare: the drive measures the simulation, not the allowance.
        store->setInt("scene", playPosition);
        store->setInt("GetFuelMultiplierForLevel_1", 200);
        rut::Assets::setRoot(RUT_ASSETS_DIR);
        std::string why;
        engine = makeGameEngine({.store = store.get()}, why);
        physics = engine->system<rut::PhysicsWorld>();
        engine->loadSceneNow(0);
        frames(10);
        click("TapToStartButton");
        frames(2);
        // Boxes resting on the ground beside the road.
        for (int i = 0; i < looseBoxes; ++i) {
            auto& o = rut::SceneObject::create("Prop" + std::to_string(i));
            float x = (i % 2 ? 1.0f : -1.0f) * (6.0f + static_cast<float>(i % 7));
            o.transform().setPosition({x, 0.6f, 5.0f + static_cast<float>(i / 2) * 0.9f});
            o.addComponent<rut::BoxCollider>().setSize({0.8f, 0.8f, 0.8f});
            o.addComponent<rut::Rigidbody>().setMass(5);
        }
        if (press) {
            rut::Vector2 c;
            rut::UISystem::screenCenterOf(*engine->findObject("SteeringWheel"), c);
            rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, c});
        }
        frames(60);
    }
    ~Game() {
        engine.reset();
        rut::Prefs::bind(nullptr);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(1.0 / 60.0);
    }
    void click(const std::string& name) {
        rut::Vector2 p;
        if (auto* o = engine->findObject(name); o && rut::UISystem::screenCenterOf(*o, p)) {
            rut::Input::queuePointer({rut::PointerInput::Kind::Down, 0, p});
            rut::Input::queuePointer({rut::PointerInput::Kind::Up, 0, p});
        }
    }
};

}  // namespace bench
