#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"

class GameApp;
namespace rut {
class Window;
}

// Plays the game in a window: real frame times paced to the engine's target frame rate, the F3
// frame-time overlay, gamepad rumble for haptics. With --screenshot it steps fixed frames instead,
// writes the chosen frame as a PNG and quits. Scripts, traces and frame limits work as headless.
class WindowDriver {
public:
    WindowDriver();
    ~WindowDriver();

    // Opens the window. False with `error` (one line) where no display or GL can be had.
    bool open(const Options& options, std::string& error);
    // Draws the started app's engine until quit; returns the exit code.
    int run(GameApp& app, std::vector<ScriptAction> script);

private:
    Options options_;
    std::shared_ptr<rut::Window> window_;
};
