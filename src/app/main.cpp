#include <cstdio>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/Options.h"
#include "app/Script.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        std::fprintf(stderr, "ruttrack: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (!options.headless) {
        std::fprintf(stderr, "ruttrack: this build has no window yet; running headless\n");
        options.headless = true;
    }
    // A bad script is an error before anything runs.
    // A bad script is an error before anything runs; it is read once (it may be a pipe).
    std::vector<ScriptAction> script;
    if (!options.scriptFile.empty()) {
        if (!loadScript(options.scriptFile, options.fps, script, error)) {
            std::fprintf(stderr, "ruttrack: %s\n", error.c_str());
            return 2;
        }
    }
    GameApp app(options);
    app.setScript(std::move(script));
    if (!app.start(error)) {
        std::fprintf(stderr, "ruttrack: %s\n", error.c_str());
        return 1;
    }
    return app.runHeadless();
}
