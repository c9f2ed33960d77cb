#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/scene/Engine.h"

namespace rut {

enum class Key {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// "P", "1", "Space", "F3", "Left": the names scripts use. None for an unknown name.
Key keyFromName(std::string_view name);
std::string keyName(Key k);
std::vector<std::string> allKeyNames();

// A pointer (mouse or finger) event in window pixels, origin at the top left.
struct PointerInput {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    int id = 0;
    Vector2 position;
};

// Edges of the window kept clear, in window pixels.
struct ScreenInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const ScreenInsets&) const = default;
};

// Window size in pixels; the UI scales its reference canvas to it. The safe area (notch, rounded
// corners, home bar) and a reserved strip (the banner's, while it shows) are taken off the edges
// where screens lay out their content.
class Screen {
public:
    static int width();
    static int height();
    static void setSize(int w, int h);

    static void setSafeArea(const ScreenInsets& insets);
    static ScreenInsets safeArea();
    // A strip along the top or bottom edge inside the safe area; a height of 0 reserves none.
    static void setReservedStrip(bool top, float heightPixels);
    static float reservedStrip(bool& top);
    // The safe area plus the reserved strip, each inset clamped to leave a usable middle.
    static ScreenInsets contentInsets();
    // Rises whenever the size or an inset changes, for layouts that follow a resize.
    static uint64_t layoutVersion();
};

// Keys and pointers as the game reads them. Drivers (the window, scripts, tests) queue events;
// they take effect at the input phase of the next frame, so a key pressed between frames is
// "down" for exactly one frame.
class Input {
public:
    static bool getKey(Key k);
    static bool getKeyDown(Key k);
    static bool getKeyUp(Key k);
    // Virtual axes: "Jump" (Space), "Horizontal" (Left/Right, A/D), "Vertical" (Up/Down, W/S).
    static float getAxis(std::string_view name);
    static float getAxisRaw(std::string_view name) { return getAxis(name); }
    static bool getButton(std::string_view name) { return getAxis(name) != 0.0f; }

    // Driver side.
    static void queueKeyDown(Key k);
    static void queueKeyUp(Key k);
    static void queuePointer(const PointerInput& p);
    // Moves queued events into the frame's state; returns this frame's pointer events.
    static void beginFrame();
    static const std::vector<PointerInput>& framePointers();
    static bool anyPointerHeld();
    static void reset();

    // Whether the game's debug keys act (winning at once, coins, reloads). On unless a driver
    // turns them off: a windowed player's keyboard must not cheat, while scripts and tests need them.
    static void setDebugKeys(bool on);
    static bool debugKeys();
};

// Runs Input::beginFrame in the frame's input phase.
class InputSystem : public EngineSystem {
public:
    InputSystem();
    void beginFrame() override { Input::beginFrame(); }
};

}  // namespace rut
