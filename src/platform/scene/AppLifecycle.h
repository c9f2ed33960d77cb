#pragma once

namespace rut {

// The application's focus and visibility as the platform tells them (a window's focus and
// minimising, a page hidden in the browser, a script's focus action). The application is paused
// while it lacks focus, is minimised or is hidden; each change of that reaches every component as
// onApplicationPause, and each focus change as onApplicationFocus, on the current engine.
class AppLifecycle {
public:
    static void setFocused(bool focused);
    static void setMinimized(bool minimized);
    static void setHidden(bool hidden);
    static bool paused();
    // Forgets the state (a new engine starts focused and shown) without telling anyone.
    static void reset();
};

}  // namespace rut
