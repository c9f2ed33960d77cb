#pragma once
#include <memory>
#include <string>

#include "platform/scene/Engine.h"
#include "platform/store/Store.h"

namespace rut {
class SandboxAdMediation;
}

// What differs between the places that start the game's engine: the game, its tests and its benches.
struct EngineSetup {
    // The scene list under the assets root; empty for an engine without scenes.
    std::string buildList = "scenes/build.json";
    // Committed at the end of every frame and at quit; none for an engine that stores nothing.
    rut::Store* store = nullptr;
    // The ad mediation stand-in, run every frame after the routines.
    std::shared_ptr<rut::SandboxAdMediation> ads;
    // Without the physics world the components still run; bodies stay where they are put.
    bool physics = true;
    int screenWidth = 540, screenHeight = 960;
};

// The one way the game's engine is started: every type registered, the scene list read and the
// systems added in frame order (input, UI, tweens, physics with the game's collision matrix, the
// store, the ads). No scene is loaded yet. Null, with `error`, when the scene list cannot be used.
std::unique_ptr<rut::Engine> makeGameEngine(const EngineSetup& setup, std::string& error);
