#include <cstdio>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/Options.h"
#include "app/Script.h"
#include "app/WindowDriver.h"
#include "platform/render/Renderer.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        std::fprintf(stderr, "ruttrack: %s\n", error.c_str());
        return 2;
    }
    if (options.version) {
        std::printf("%s\n", versionText().c_str());
        return 0;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    // A bad script is an error before anything runs; it is read once.
    std::vector<ScriptAction> script;
    if (!options.scriptFile.empty()) {
        if (!loadScript(options.scriptFile, options.fps, script, error)) {
            std::fprintf(stderr, "ruttrack: %s\n", error.c_str());
            return 2;
        }
    }
    // Declared before the app, so the app's engine (and its renderer) goes first.
    WindowDriver window;
    if (!options.headless) {
        std::string why;
        if (!window.open(options, why)) {
            if (!options.screenshotFile.empty()) {
                std::fprintf(stderr, "ruttrack: cannot take a screenshot: %s\n", why.c_str());
                return 1;
            }
            std::fprintf(stderr, "ruttrack: %s; running headless\n", why.c_str());
            options.headless = true;
            // Without a window nobody can play, so the built-in driver does, unless a script does:
            // once through the play order, not for ever.
            if (script.empty()) options.autopilot = options.demo = true;
        }
    }
    GameApp app(options);
    if (options.headless) app.setScript(std::move(script));
    if (!app.start(error)) {
        std::fprintf(stderr, "ruttrack: %s\n", error.c_str());
        // A player who started the game from a menu sees no terminal; a run driven by a script or
        // bounded in time has nobody to close the box.
        const bool driven = !options.screenshotFile.empty() || !options.scriptFile.empty() ||
                            options.frames || options.seconds || !options.traceFile.empty();
        if (!options.headless && !driven) window.showError(error);
        return 1;
    }
    if (!options.headless) return window.run(app, std::move(script));
    app.engine().addSystem<rut::NullRenderer>();
    return app.runHeadless();
}
