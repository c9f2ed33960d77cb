#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"
#include "platform/scene/Engine.h"
#include "platform/store/DataFolderLock.h"
#include "platform/store/Store.h"

namespace rut {
class SandboxAdMediation;
}

// Wires the engine for the game: assets, store, systems, types and the first scene.
class GameApp {
public:
    explicit GameApp(const Options& options);
    ~GameApp();

    // Prepares everything before the first frame. False with `error` when the run cannot start.
    bool start(std::string& error);
    // Runs headless until the frame or time limit, a quit action or a stop signal. Returns the exit code.
    int runHeadless();
    // The script of the run, read and checked before start.
    void setScript(std::vector<ScriptAction> actions) { script_ = std::move(actions); }

    rut::Engine& engine() { return *engine_; }
    rut::Store& store() { return *store_; }
    // The ad mediation stand-in of this run (its test ads are drawn by the app).
    const std::shared_ptr<rut::SandboxAdMediation>& adSdk() const { return adSdk_; }

private:
    Options options_;
    std::vector<ScriptAction> script_;
    std::unique_ptr<rut::Engine> engine_;
    std::unique_ptr<rut::DataFolderLock> lock_;  // before the store: held until it is closed
    std::unique_ptr<rut::Store> store_;
    std::shared_ptr<rut::SandboxAdMediation> adSdk_;
};
