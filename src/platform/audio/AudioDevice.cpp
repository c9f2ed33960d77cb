#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"

namespace rut {

std::shared_ptr<AudioDevice> AudioDevice::open(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::shared_ptr<AudioDevice> d(new AudioDevice());
    Uint16 format = 0;
    Mix_QuerySpec(&d->frequency_, &format, &d->channels_);
    if (format != AUDIO_S16SYS || d->channels_ < 1) {
        why = "the sound card does not take 16-bit samples";
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(24);
    Mix_SetPostMix(&AudioDevice::mixLoops, d.get());
    return d;
}

AudioDevice::~AudioDevice() {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* AudioDevice::chunk(const std::string& sound) {
    auto it = chunks_.find(sound);
    if (it != chunks_.end()) return it->second;
    std::string why;
    const auto file = Assets::resolve("sounds/" + sound + ".wav", why);
    Mix_Chunk* c = file.empty() ? nullptr : Mix_LoadWAV(file.string().c_str());
    if (!c) Log::warning("Sound '" + sound + "' not played: " + (why.empty() ? Mix_GetError() : why));
    chunks_.emplace(sound, c);
    return c;
}

void AudioDevice::play(const std::string& sound, float volume) {
    Mix_Chunk* c = chunk(sound);
    if (!c) return;
    const int ch = Mix_PlayChannel(-1, c, 0);
    if (ch >= 0) Mix_Volume(ch, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
}

void AudioDevice::loop(const std::string& sound, float volume, float pitch) {
    Mix_Chunk* c = chunk(sound);
    if (!c) return;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.name == sound; });
    if (it == voices_.end()) it = voices_.insert(voices_.end(), Voice{sound, c});
    it->pitch = pitch;
    it->target = volume;
    it->stopping = false;
}

void AudioDevice::stopLoop(const std::string& sound) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.name == sound) {
            v.target = 0;
            v.stopping = true;
        }
}

// Runs on the mixing thread after SDL_mixer's channels: adds each loop, resampled by its pitch,
// its volume gliding toward the target so changes and stops do not click.
void AudioDevice::mixLoops(void* self, unsigned char* stream, int len) {
    auto* d = static_cast<AudioDevice*>(self);
    std::lock_guard lock(d->mutex_);
    const int ch = d->channels_;
    const int frames = len / static_cast<int>(sizeof(int16_t)) / ch;
    auto* out = reinterpret_cast<int16_t*>(stream);
    const float glide = 1.0f / (0.03f * static_cast<float>(d->frequency_));
    for (Voice& v : d->voices_) {
        const auto* src = reinterpret_cast<const int16_t*>(v.chunk->abuf);
        const int total = static_cast<int>(v.chunk->alen / sizeof(int16_t)) / ch;
        if (total < 2) continue;
        for (int f = 0; f < frames; ++f) {
            v.volume += std::clamp(v.target - v.volume, -glide, glide);
            const int i0 = static_cast<int>(v.position);
            const int i1 = (i0 + 1) % total;
            const float t = static_cast<float>(v.position - i0);
            for (int c = 0; c < ch; ++c) {
                const float s =
                    static_cast<float>(src[i0 * ch + c]) * (1 - t) + static_cast<float>(src[i1 * ch + c]) * t;
                const float mixed = static_cast<float>(out[f * ch + c]) + s * v.volume;
                out[f * ch + c] = static_cast<int16_t>(std::clamp(mixed, -32768.0f, 32767.0f));
            }
            v.position += v.pitch;
            while (v.position >= total) v.position -= total;
        }
    }
    std::erase_if(d->voices_, [](const Voice& v) { return v.stopping && v.volume <= 0.0f; });
}

}  // namespace rut
