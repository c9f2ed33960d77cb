/*
 * Sets up one game process and can drive it without a window. start() works in dependency order,
 * from the locked data folder through the store and assets to the engine and its first scene; if
 * the folder, lock, engine or scene fails it returns false with the reason in `error`.
 * runHeadless() uses the store and engine unchecked, so it needs a successful start(), and it
 * moves the script out, so it is good for one call.
 */
#include "app/GameApp.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/Autopilot.h"
#include "app/DisplaySettings.h"
#include "app/RivalRecorder.h"
#include "app/Script.h"
#include "app/TestAdOverlay.h"
#include "app/Trace.h"
#include "game/EngineSetup.h"
#include "game/MainManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/AssetBundle.h"
#include "platform/data/Assets.h"
#include "platform/input/Input.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/SandboxAdMediation.h"
#include "services/ServicesBootstrap.h"
#include "ui/FxMngr.h"
#include "ui/PauseMenu.h"

namespace {

// The handler only sets this flag, since little else is allowed inside a signal handler; the frame
// loop reads it between frames.
std::atomic<bool> g_stop{false};
extern "C" void onStopSignal(int) { g_stop = true; }

// A non-empty RUT_ASSETS_DIR wins unchecked; after that the binary's own location is tried, then
// the fallback fixed at build time.
std::filesystem::path findAssets() {
    if (const char* env = std::getenv("RUT_ASSETS_DIR"); env && *env) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
#ifdef RUT_ASSETS_FROM_BINDIR
        // An installed game keeps its assets at a fixed place relative to its own binary.
        const auto installed = (exe.parent_path() / RUT_ASSETS_FROM_BINDIR).lexically_normal();
        if (std::filesystem::exists(installed / "scenes/build.json", ec)) return installed;
#endif
        // Climbs from the binary: for one in /a/build/bin it tries /a/build/bin/assets,
        // /a/build/assets, then /a/assets. The root folder itself is not tried.
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
            if (std::filesystem::exists(dir / "assets/scenes/build.json", ec)) return dir / "assets";
    }
#ifdef RUT_SOURCE_ASSETS_DIR
    return RUT_SOURCE_ASSETS_DIR;
#else
    return "assets";
#endif
}

}  // namespace

GameApp::GameApp(const Options& options) : options_(options) {}

GameApp::~GameApp() {
    engine_.reset();  // objects first: their quit and destroy hooks may still write to the store
    if (store_) store_->commit();
    rut::Prefs::bind(nullptr);
}

bool GameApp::start(std::string& error) {
    rut::Log::setEcho(true, options_.verbose ? rut::LogLevel::Diagnostic : rut::LogLevel::Warning);
    rut::Random::initState(options_.seed);

    std::string dataDir = options_.dataDir.empty() ? defaultDataDir() : options_.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        error = "cannot create the data directory '" + dataDir + "': " + ec.message();
        return false;
    }
    lock_ = rut::DataFolderLock::acquire(dataDir, error);
    if (!lock_) return false;
    // Only this instance uses the folder now, so what a crashed run unpacked can go.
    rut::AssetBundle::setCacheRoot(std::filesystem::path(dataDir) / "bundles");
    rut::AssetBundle::clearLeftovers();
    store_ = rut::Store::open((std::filesystem::path(dataDir) / "prefs.db").string());
    rut::Prefs::bind(store_.get());
    rut::AnalyticsSdk::setDataDir(dataDir);
    adSdk_ = Pelicorn::ServicesBootstrap::Configure(dataDir, options_.headless);
    // Stored before the engine exists, so the first scene can already read them.
    // DisplaySettings::apply() comes later, so --safe-area beats a safeArea value given here.
    for (auto& p : options_.prefs) {
        switch (p.kind) {
            case PrefArg::Kind::Int:
                store_->setInt(p.key, p.intValue);
                break;
            case PrefArg::Kind::Float:
                store_->setFloat(p.key, p.floatValue);
                break;
            case PrefArg::Kind::Str:
                store_->setString(p.key, p.strValue);
                break;
        }
    }
    store_->commit();
    DisplaySettings::apply(options_, *store_);

    rut::Assets::setRoot(findAssets());
    rut::Audio::reset();
    FxMngr::reset();
    rut::Input::setDebugKeys(options_.headless || options_.debugKeys);
    // Static, so a reason left by an earlier game in this process would end a new headless run
    // after one frame with exit code 1.
    MainManager::noPlayableLevel.clear();
    engine_ = makeGameEngine({.store = store_.get(),
                              .ads = adSdk_,
                              .screenWidth = options_.width,
                              .screenHeight = options_.height},
                             error);
    if (!engine_) return false;
    if (!engine_->loadSceneNow(0)) {
        error = "cannot load the first scene '" + engine_->buildList().front().path + "'";
        return false;
    }
    Pelicorn::ServicesBootstrap::AfterFirstScene();
    TestAdOverlay::create(adSdk_);
    PauseMenu::create();
    return true;
}

int GameApp::runHeadless() {
    ScriptRunner script(std::move(script_));
    std::unique_ptr<Autopilot> autopilot;
    if (options_.autopilot) autopilot = std::make_unique<Autopilot>();
    std::unique_ptr<RivalRecorder> recorder;
    if (!options_.recordRival.empty()) recorder = std::make_unique<RivalRecorder>(options_.recordRival);

    TraceOutput traceOut;
    if (!openTraceOutput(options_.traceFile, traceOut)) return 2;
    std::ostream* trace = traceOut.out;
    TraceWriter tracer(*store_);

    // -1 means no limit, and a frame count beats a time. 2.5 s at 60 fps gives 150 frames; a part
    // frame rounds up, while the 1e-9 keeps rounding noise such as 150.0000000000001 from giving
    // 151.
    long long limit = -1;
    if (options_.frames)
        limit = *options_.frames;
    else if (options_.seconds)
        limit = static_cast<long long>(std::ceil(*options_.seconds * options_.fps - 1e-9));

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    const double dt = 1.0 / options_.fps;
    long long frame = 0;
    int exitCode = 0;
    while ((limit < 0 || frame < limit) && !g_stop && !engine_->quitRequested()) {
        ++frame;
        if (script.apply(frame)) {
            engine_->requestQuit();
            break;
        }
        // The driver queues its finger events before the engine's frame so they are there for it;
        // the recorder comes after, to see what the frame did.
        if (autopilot) autopilot->beforeFrame();
        engine_->frame(dt);
        if (recorder) recorder->afterFrame();
        // passDone() turns true when the last end-screen button is tapped; checking after frame()
        // lets that tap be played first.
        if (options_.demo && autopilot && autopilot->passDone()) {
            std::cout << autopilot->summaryLine() << std::endl;
            break;
        }
        if (trace && frame % options_.traceEvery == 0) *trace << tracer.line(false) << '\n';
        // Nothing left to play: the reason is in the log, and the run is a failure.
        if (!MainManager::noPlayableLevel.empty()) {
            exitCode = 1;
            break;
        }
    }
    // Quitting comes before the commit so that what quit hooks store is saved, and before the last
    // trace line so that it shows the final state.
    engine_->quit();
    store_->commit();
    if (trace) {
        *trace << tracer.line(true) << '\n';
        trace->flush();
    }
    // A failed run returns before finish(), so the recorder's result cannot replace the exit code.
    if (exitCode != 0) return exitCode;
    return recorder ? recorder->finish() : 0;
}
