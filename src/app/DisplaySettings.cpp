/*
 * Command-line choices are stored first and then read back through Prefs, so apply() needs the
 * same store already bound there; a choice not given leaves the stored one standing.
 */
#include "app/DisplaySettings.h"

#include "platform/input/Input.h"
#include "platform/store/Store.h"

void DisplaySettings::apply(const Options& options, rut::Store& store) {
    if (options.safeArea) store.setString("safeArea", *options.safeArea);
    if (options.fullscreen) store.setInt("fullscreen", 1);
    store.commit();
    float insets[4] = {0, 0, 0, 0};
    // A stored value that no longer reads (edited by hand) counts as none.
    if (!parseSafeArea(rut::Prefs::getString("safeArea", "0,0,0,0"), insets))
        insets[0] = insets[1] = insets[2] = insets[3] = 0;
    rut::Screen::setSafeArea({insets[0], insets[1], insets[2], insets[3]});
}

bool DisplaySettings::fullscreen() { return rut::Prefs::getInt("fullscreen", 0) != 0; }

// Saved at once, so the choice does not wait for a later commit.
void DisplaySettings::setFullscreen(bool on) {
    rut::Prefs::setInt("fullscreen", on ? 1 : 0);
    rut::Prefs::save();
}

bool DisplaySettings::fullscreenToggleAsked() {
    using rut::Input;
    using rut::Key;
    // Alt may be held from earlier; only Return must go down this frame.
    const bool alt = Input::getKey(Key::LeftAlt) || Input::getKey(Key::RightAlt);
    return Input::getKeyDown(Key::F11) || (alt && Input::getKeyDown(Key::Return));
}
