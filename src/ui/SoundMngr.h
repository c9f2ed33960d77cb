#pragma once
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

// The game's sounds, played only while the stored sound setting is on; like the haptics, the
// setting is read at every sound, so the toggle acts at once.
class SoundMngr {
public:
    static void Play(const std::string& sound, float volume = 1.0f);
    // At most one start of `sound` every `gap` seconds of game time (skids, splashes, bumps).
    static void PlaySpaced(const std::string& sound, float gap, float volume = 1.0f);
    static void Loop(const std::string& sound, float volume, float pitch = 1.0f);
    static void StopLoop(const std::string& sound);
    // The engine note for this frame: pitch and volume from the speed figure and the gas. The
    // note sounds while the gas is held and dies away once the car stands without it.
    static void Engine(int kmh, bool gas);
    // Wires the button clicks; called once when the game's types are registered.
    static void install();
};

// The settings panel's sound toggle: the button's first child is the off look, the second the on look.
class SoundSettingsUI : public rut::Component {
    RUT_COMPONENT(SoundSettingsUI)
public:
    rut::Ref<rut::SceneObject> soundButton;

    void SoundButtonClicked();
    void onEnable() override;

private:
    void refresh();
};

// Plays a loop while its object is active: the home screen's music.
class MusicLoop : public rut::Component {
    RUT_COMPONENT(MusicLoop)
public:
    std::string sound = "music";
    float volume = 0.35f;

    void onEnable() override;
    void onFrame() override;
    void onDisable() override;
};
