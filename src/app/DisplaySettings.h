#pragma once
#include "app/Options.h"

namespace rut {
class Store;
}

// The stored display choices: the safe-area insets (`safeArea`, "TOP,RIGHT,BOTTOM,LEFT" in window
// pixels) and fullscreen (`fullscreen`, 0 or 1). The command line's --safe-area and --fullscreen
// store theirs; the stored insets then apply to the screen.
class DisplaySettings {
public:
    static void apply(const Options& options, rut::Store& store);
    static bool fullscreen();
    static void setFullscreen(bool on);
    // F11, or Enter with Alt held, this frame.
    static bool fullscreenToggleAsked();
};
