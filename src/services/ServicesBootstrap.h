#pragma once
#include <memory>
#include <string>

namespace rut {
class SandboxAdMediation;
}

namespace Pelicorn {

// What the app does for the services layer, in one place:
//   Configure: before the first scene, reads the run-time settings and installs the SDK
//     stand-ins that keep their state in the data directory (ad sandbox, attribution events,
//     consent values); returns the mediation stand-in, which the app draws and ticks.
//   AfterFirstScene: once the first scene has loaded, the automatic starts (SDK start-up).
class ServicesBootstrap {
public:
    static std::shared_ptr<rut::SandboxAdMediation> Configure(const std::string& dataDir, bool headless);
    static void AfterFirstScene();
    // Registers the services layer's component types.
    static void RegisterTypes();
};

}  // namespace Pelicorn
