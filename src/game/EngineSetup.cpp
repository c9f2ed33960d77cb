/*
 * Builds a ready engine from an EngineSetup. The scene list is checked first, so a failure returns
 * null before types are registered or lifecycle state is reset; the systems then go in, with the
 * optional ones depending on the setup.
 */
#include "game/EngineSetup.h"

#include <vector>

#include "game/GameTypes.h"
#include "game/StoreSystem.h"
#include "platform/data/Assets.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/AppLifecycle.h"
#include "platform/sdk/SandboxAdMediation.h"
#include "platform/tween/Tween.h"
#include "platform/ui/UISystem.h"

std::unique_ptr<rut::Engine> makeGameEngine(const EngineSetup& setup, std::string& error) {
    std::vector<rut::SceneInfo> build;
    if (!setup.buildList.empty()) {
        std::string why;
        if (!rut::Assets::readBuildList(setup.buildList, build, why)) {
            error = "cannot read the scene list in '" + rut::Assets::root().string() + "': " + why;
            return nullptr;
        }
        // A list that reads well but holds no scene is an error too; an engine without scenes is
        // asked for with an empty buildList.
        if (build.empty()) {
            error =
                "the scene list '" + (rut::Assets::root() / setup.buildList).string() + "' names no scene";
            return nullptr;
        }
    }
    registerGameTypes();
    // A new engine starts focused and shown, whatever the one before it was told.
    rut::AppLifecycle::reset();
    auto engine = std::make_unique<rut::Engine>();
    engine->setBuildList(std::move(build));
    engine->setSceneSource(std::make_shared<rut::JsonSceneSource>());
    // The order of these calls is the order the systems run in each frame, so moving one changes
    // what the later ones see.
    engine->addSystem<rut::InputSystem>();
    engine->addSystem<rut::UISystem>();
    engine->addSystem<rut::TweenSystem>();
    if (setup.physics) configurePhysics(engine->addSystem<rut::PhysicsWorld>());
    if (setup.store) engine->addSystem<StoreSystem>(*setup.store);
    if (setup.ads) engine->addSystem<rut::AdSdkSystem>(setup.ads);
    rut::Screen::setSize(setup.screenWidth, setup.screenHeight);
    return engine;
}
