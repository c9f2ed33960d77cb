#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Vector2.h"

union SDL_Event;

namespace rut {

class Engine;

struct WindowOptions {
    int width = 540;  // window size in screen coordinates; portrait by default
    int height = 960;
    std::string title = "Ruttrack";
    bool vsync = true;
    // Without a display, SDL can still draw into an offscreen surface: good for screenshots, not for play.
    bool allowOffscreen = false;
};

// The SDL2 window with its OpenGL 3.3 core context. Window events become engine input: the mouse's
// left button and touches are fingers (PointerInput in drawable pixels, which is what Screen
// measures), keys become rut::Key, typed text goes to the focused input field, the close button
// asks the engine to quit. A gamepad steers: while its right trigger is held, a virtual finger holds
// the "SteeringWheel" UI object and the left stick moves it sideways.
class Window {
public:
    static constexpr int kMousePointerId = 0;
    static constexpr int kGamepadPointerId = -1;  // touches are finger id + 1

    // Opens the window, makes its context current and loads the GL functions. Null with `error`
    // (one line) when no display can be opened or it has no usable GL 3.3.
    static std::shared_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Reads every pending event (and the gamepad's state) into the engine's input queues, and keeps
    // Screen at the drawable size.
    void pollEvents();
    void swap();

    int width() const;  // screen coordinates
    int height() const;
    int drawableWidth() const;  // pixels
    int drawableHeight() const;
    bool setVsync(bool on);
    // Fullscreen at the desktop's resolution, or back to the window; false (with the window as it
    // was) where the display refuses.
    bool setFullscreen(bool on);
    bool fullscreen() const;
    bool closeRequested() const { return closeRequested_; }
    std::string glDescription() const;

    // A message box over the window, for an error that ends the game before it can draw.
    void showError(const std::string& title, const std::string& text) const;

    bool hasGamepad() const;
    // Rumble strengths 0 to 1 for the low- and high-frequency motors; nothing without a gamepad.
    void rumble(float low, float high, int milliseconds);

private:
    struct Sdl;
    Window();
    void handle(const SDL_Event& e);
    void updateGamepadSteering();
    Vector2 toDrawable(float x, float y) const;

    std::unique_ptr<Sdl> sdl_;
    bool closeRequested_ = false;
    bool mouseDown_ = false;
    bool padSteering_ = false;
    Vector2 padCentre_, padLast_;
    float padReach_ = 0;
};

}  // namespace rut
