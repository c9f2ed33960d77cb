// Scene and template files through the real type registry; a scene that loads runs a few frames.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "game/GameTypes.h"
#include "platform/data/Assets.h"
#include "platform/data/Template.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/store/Store.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UISystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        registerGameTypes();
        return true;
    }();
    (void)registered;
    const std::string path = fuzz::inputAsset("scene.json", data, size);
    static const uint8_t kEmpty[] = R"({"objects": [{"name": "Holder"}]})";
    // The size is one less than the array's, so the literal's terminating zero is not written into
    // the file.
    const std::string empty = fuzz::inputAsset("empty.json", kEmpty, sizeof kEmpty - 1);
    // The input is a scene, or else a template: one object, copied into a scene.
    rut::Assets::clearCache();
    // Declared outside the block so that it outlives the engine, which may still use the bound
    // preferences while it shuts down.
    auto store = rut::Store::openInMemory();
    rut::Prefs::bind(store.get());
    {
        rut::Engine engine;
        // The order matters, as scenes are loaded by index below: 0 is the input, 1 the scene with
        // only a Holder.
        engine.setBuildList({{"FuzzScene", path}, {"Empty", empty}});
        engine.setSceneSource(std::make_shared<rut::JsonSceneSource>());
        engine.addSystem<rut::InputSystem>();
        engine.addSystem<rut::UISystem>();
        engine.addSystem<rut::TweenSystem>();
        configurePhysics(engine.addSystem<rut::PhysicsWorld>());
        bool loaded = engine.loadSceneNow(0);
        // Reached only when the input is refused as a scene. With no Holder found, the copy is
        // made with a null parent.
        if (!loaded && engine.loadSceneNow(1)) {
            rut::SceneObject* holder = engine.findObject("Holder");
            loaded =
                rut::instantiate(rut::loadTemplate(path), holder ? &holder->transform() : nullptr) != nullptr;
        }
        // Three frames make 0.05 s of game time; input that loads neither way runs none.
        if (loaded)
            for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60.0);
        engine.quit();
    }
    // Unbound before `store` is destroyed on return, so the preferences keep no pointer to a dead
    // store into the next input.
    rut::Prefs::bind(nullptr);
    return 0;
}
