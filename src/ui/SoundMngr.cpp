/*
 * Gates game sounds on the stored setting and maps the car's speed to an engine loop. Play and
 * Loop read the setting on every call, and a Loop call made while it is off stops that loop
 * instead. Callers that repeat Loop each frame, as MusicLoop does, therefore fall silent and come
 * back with the toggle.
 */
#include "ui/SoundMngr.h"

#include <algorithm>
#include <map>

#include "game/PrefManager.h"
#include "platform/audio/Audio.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Controls.h"

namespace {
bool on() { return PrefManager::SOUND() != 0; }
}  // namespace

void SoundMngr::Play(const std::string& sound, float volume) {
    if (on()) rut::Audio::play(sound, volume);
}

void SoundMngr::PlaySpaced(const std::string& sound, float gap, float volume) {
    static std::map<std::string, double> last;
    const double now = rut::Time::time();
    // The gap runs from the last start, not the last call: with a gap of 0.5, calls at 1.0, 1.3
    // and 1.6 play, skip and play. The start is noted even while sound is off.
    auto it = last.find(sound);
    // A time before the last start means a new run of the clock (a new engine in tests).
    if (it != last.end() && now >= it->second && now - it->second < gap) return;
    last[sound] = now;
    Play(sound, volume);
}

void SoundMngr::Loop(const std::string& sound, float volume, float pitch) {
    if (on())
        rut::Audio::loop(sound, volume, pitch);
    else
        rut::Audio::stopLoop(sound);
}

void SoundMngr::StopLoop(const std::string& sound) { rut::Audio::stopLoop(sound); }

void SoundMngr::Engine(int kmh, bool gas) {
    if (!gas && kmh < 3) {
        StopLoop("engine");
        return;
    }
    // The speed figure runs to about 60 at the top speed; the note climbs an octave and a half.
    const float revs = std::clamp(static_cast<float>(kmh) / 60.0f, 0.0f, 1.0f);
    // At 30 with the gas held, revs is 0.5, so the pitch is 0.8 + 0.75 + 0.15 = 1.7 and the volume
    // 0.625.
    const float pitch = 0.8f + revs * 1.5f + (gas ? 0.15f : 0.0f);
    const float volume = gas ? 0.45f + 0.35f * revs : 0.25f * revs;
    Loop("engine", volume, pitch);
}

void SoundMngr::install() {
    rut::Button::anyClick = [] { Play("click", 0.7f); };
}

void SoundSettingsUI::reflect(rut::TypeBuilder<SoundSettingsUI>& t) {
    t.field("soundButton", &SoundSettingsUI::soundButton)
        .method("SoundButtonClicked", &SoundSettingsUI::SoundButtonClicked);
}

void SoundSettingsUI::onEnable() { refresh(); }

void SoundSettingsUI::refresh() {
    if (!soundButton) return;
    const bool isOn = PrefManager::SOUND() == 1;
    rut::Transform& b = soundButton->transform();
    if (auto* off = b.getChild(0)) off->object().setActive(!isOn);
    if (auto* onLook = b.getChild(1)) onLook->object().setActive(isOn);
}

void SoundSettingsUI::SoundButtonClicked() {
    PrefManager::setSOUND(PrefManager::SOUND() == 0 ? 1 : 0);
    // Play checks the setting only when a sound starts, so sounds already running must be cut
    // here.
    if (PrefManager::SOUND() == 0) rut::Audio::stopAll();
    refresh();
}

void MusicLoop::reflect(rut::TypeBuilder<MusicLoop>& t) {
    t.field("sound", &MusicLoop::sound).field("volume", &MusicLoop::volume);
}

void MusicLoop::onEnable() { SoundMngr::Loop(sound, volume); }
// Follows the setting while the screen stays open.
void MusicLoop::onFrame() { SoundMngr::Loop(sound, volume); }
void MusicLoop::onDisable() { SoundMngr::StopLoop(sound); }
