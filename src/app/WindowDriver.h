#pragma once
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Script.h"

class GameApp;
namespace rut {
class AudioDevice;
class Window;
}  // namespace rut

// Plays the game in a window: real frame times paced to the engine's target frame rate, the F3
// frame-time overlay, gamepad rumble for haptics. With --screenshot it steps fixed frames instead,
// writes the chosen frame as a PNG and quits. Scripts, traces and frame limits work as headless.
class WindowDriver {
public:
    WindowDriver();
    ~WindowDriver();

    // Opens the window. False with `error` (one line) where no display or GL can be had.
    bool open(const Options& options, std::string& error);
    // Shows an error that stops the game in a message box over the open window.
    void showError(const std::string& text) const;
    // Draws the started app's engine until quit; returns the exit code.
    int run(GameApp& app, std::vector<ScriptAction> script);

private:
    struct OpenedSound {
        std::shared_ptr<rut::AudioDevice> device;
        std::string why;
    };
    // Attaches the sound card once it has opened, or says once that there is none.
    void attachSound();

    Options options_;
    std::shared_ptr<rut::Window> window_;
    // The sound card opens on a worker while the game starts and draws: without a card, the
    // system's sound layer takes about a tenth of a second to say so, and the first frame would wait.
    std::future<OpenedSound> soundOpening_;
    std::shared_ptr<rut::AudioDevice> sound_;
};
