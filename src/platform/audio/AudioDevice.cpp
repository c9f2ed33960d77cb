/*
 * Plays sounds through SDL_mixer along two paths: loops with an Ogg file stream as its music,
 * everything else becomes a voice over a WAV held in memory. The calling thread adds or retargets
 * voices under the mutex, and the post-mix callback takes the same mutex to sum, advance and
 * remove them. Voices point into cached chunks, which stay loaded until the destructor.
 */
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
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::shared_ptr<AudioDevice> d(new AudioDevice());
    Uint16 format = 0;
    Mix_QuerySpec(&d->frequency_, &format, &d->channels_);
    // The callback reads and writes the stream as 16-bit integers and divides by the channel
    // count, so any other format is refused here.
    if (format != AUDIO_S16SYS || d->channels_ < 1) {
        why = "the sound card does not take 16-bit samples";
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Hooked up last: the callback reads the frequency and channel count set above. It holds a raw
    // pointer, which the destructor unhooks.
    Mix_SetPostMix(&AudioDevice::mixLoops, d.get());
    return d;
}

AudioDevice::~AudioDevice() {
    // The callback goes first, since it uses the voices and the chunks freed below.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    Mix_CloseAudio();
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* AudioDevice::chunk(const std::string& sound) {
    auto it = chunks_.find(sound);
    if (it != chunks_.end()) return it->second;
    // Long sounds (the music) ship as Ogg Vorbis, the rest as WAV.
    std::string why;
    const auto file = Assets::resolve("sounds/" + sound + ".wav", why);
    Mix_Chunk* c = file.empty() ? nullptr : Mix_LoadWAV(file.string().c_str());
    if (!c) Log::warning("Sound '" + sound + "' not played: " + (why.empty() ? Mix_GetError() : why));
    // A failed load is cached as null too, so the warning appears once and later calls do not go
    // back to the disk.
    chunks_.emplace(sound, c);
    return c;
}

void AudioDevice::play(const std::string& sound, float volume) {
    // Loaded before the lock is taken, so reading a file never holds up the mixing thread.
    Mix_Chunk* c = chunk(sound);
    if (!c) return;
    std::lock_guard lock(mutex_);
    // Past the cap the oldest one-shot gives way: a burst of coins must not grow without end.
    if (voices_.size() >= kMaxVoices) {
        auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.looping; });
        // All voices are loops, which are not evicted, so the new one-shot is dropped.
        if (oldest == voices_.end()) return;
        voices_.erase(oldest);
    }
    Voice v{sound, c};
    // Volume starts at its target, so the attack of a one-shot is not softened by the glide.
    v.volume = v.target = volume;
    v.looping = false;
    voices_.push_back(v);
}

void AudioDevice::loop(const std::string& sound, float volume, float pitch) {
    // Streamed: read as it plays, so a minute of music costs no wait and no memory when it starts.
    if (const std::string ogg = "sounds/" + sound + ".ogg"; Assets::exists(ogg)) {
        // Only one loop streams at a time: another name replaces it, while the same name only
        // changes the volume. The name is stored even if loading failed, so steering calls do not
        // retry it. Pitch has no effect on this path.
        if (musicName_ != sound) {
            Mix_HaltMusic();
            if (music_) Mix_FreeMusic(music_);
            std::string why;
            const auto file = Assets::resolve(ogg, why);
            music_ = file.empty() ? nullptr : Mix_LoadMUS(file.string().c_str());
            if (!music_)
                Log::warning("Sound '" + sound + "' not played: " + (why.empty() ? Mix_GetError() : why));
            if (music_) Mix_PlayMusic(music_, -1);
            musicName_ = sound;
        }
        Mix_VolumeMusic(static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
        return;
    }
    Mix_Chunk* c = chunk(sound);
    if (!c) return;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(voices_.begin(), voices_.end(),
                           [&](const Voice& v) { return v.looping && v.name == sound; });
    // A new loop starts at volume 0 and glides up to its target in the mixer.
    if (it == voices_.end()) it = voices_.insert(voices_.end(), Voice{sound, c});
    it->pitch = pitch;
    it->target = volume;
    // Revives a loop that is still fading out, which carries on from its current position and
    // volume.
    it->stopping = false;
}

void AudioDevice::stopLoop(const std::string& sound) {
    if (sound == musicName_) {
        Mix_HaltMusic();
        musicName_.clear();
        return;
    }
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.looping && v.name == sound) {
            // The voice stays in the list until mixLoops has faded it to zero and erases it.
            v.target = 0;
            v.stopping = true;
        }
}

// Runs on the mixing thread after SDL_mixer's own channels (silent) and its music: sums the voices, each loop
// resampled by its pitch with its volume gliding toward the target so changes and stops do not
// click, then limits the sum: the gain drops at once to what keeps the loudest sample under the
// ceiling and comes back over a fifth of a second, so coins stacked on the engine never clip.
void AudioDevice::mixLoops(void* self, unsigned char* stream, int len) {
    auto* d = static_cast<AudioDevice*>(self);
    std::lock_guard lock(d->mutex_);
    const int ch = d->channels_;
    // A frame is one sample per channel: 4096 bytes in stereo are 4096 / 2 / 2 = 1024 frames.
    const int frames = len / static_cast<int>(sizeof(int16_t)) / ch;
    auto* out = reinterpret_cast<int16_t*>(stream);
    // Summed in floats, so stacked voices can pass the 16-bit range before the limiter. The buffer
    // is a member so its memory is reused between callbacks.
    std::vector<float>& mix = d->mix_;
    mix.resize(static_cast<size_t>(frames) * static_cast<size_t>(ch));
    for (size_t i = 0; i < mix.size(); ++i) mix[i] = static_cast<float>(out[i]);
    // The largest volume change per frame: a full swing from 0 to 1 takes 0.03 seconds, or 1323
    // frames at 44100 Hz.
    const float glide = 1.0f / (0.03f * static_cast<float>(d->frequency_));
    for (Voice& v : d->voices_) {
        const auto* src = reinterpret_cast<const int16_t*>(v.chunk->abuf);
        const int total = static_cast<int>(v.chunk->alen / sizeof(int16_t)) / ch;
        // Interpolation needs two frames; a shorter sound is marked here for removal below.
        if (total < 2) {
            v.stopping = true;
            v.volume = 0;
            continue;
        }
        for (int f = 0; f < frames; ++f) {
            v.volume += std::clamp(v.target - v.volume, -glide, glide);
            const int i0 = static_cast<int>(v.position);
            // The neighbour of the last frame is frame 0 in a loop, for a seamless join, and the
            // last frame itself in a one-shot.
            const int i1 = v.looping ? (i0 + 1) % total : std::min(i0 + 1, total - 1);
            const float t = static_cast<float>(v.position - i0);
            for (int c = 0; c < ch; ++c) {
                const float s =
                    static_cast<float>(src[i0 * ch + c]) * (1 - t) + static_cast<float>(src[i1 * ch + c]) * t;
                mix[static_cast<size_t>(f * ch + c)] += s * v.volume;
            }
            // The position is fractional: pitch 1.5 steps 0, 1.5, 3, and the 1.5 blends frames 1
            // and 2 equally. Loops subtract the length repeatedly, as one step can exceed a very
            // short sound.
            v.position += v.pitch;
            if (v.looping) {
                while (v.position >= total) v.position -= total;
            } else if (v.position >= total - 1) {
                v.stopping = true;
                v.volume = 0;
                break;
            }
        }
    }
    // The glide's last step lands exactly on the target, so a stopped loop does reach 0 and
    // leaves.
    std::erase_if(d->voices_, [](const Voice& v) { return v.stopping && v.volume <= 0.0f; });
    const float ceiling = kCeiling * 32767.0f;
    const float release = 1.0f / (0.2f * static_cast<float>(d->frequency_));
    for (int f = 0; f < frames; ++f) {
        float peak = 0;
        for (int c = 0; c < ch; ++c) peak = std::max(peak, std::abs(mix[static_cast<size_t>(f * ch + c)]));
        // Recovery closes a fixed share of the remaining gap each frame, quick at first and then
        // slower.
        d->gain_ = std::min(1.0f, d->gain_ + (1.0f - d->gain_) * release);
        // With the ceiling near 29195, a peak of 58390 brings the gain to about 0.5. One gain
        // serves all channels of a frame, which keeps the stereo balance. Silence never reaches
        // the division.
        if (peak * d->gain_ > ceiling) d->gain_ = ceiling / peak;
        for (int c = 0; c < ch; ++c) {
            const float s = mix[static_cast<size_t>(f * ch + c)] * d->gain_;
            out[f * ch + c] = static_cast<int16_t>(std::clamp(s, -ceiling, ceiling));
        }
    }
}

}  // namespace rut
