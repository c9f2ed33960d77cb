#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace rut {

// The sound card through SDL_mixer, which opens it and decodes the files. Short sounds are WAV,
// loaded whole on first use; their voices, one-shots and loops alike, are mixed by us, so a loop's
// pitch can follow the engine's revs. A long loop ships as Ogg Vorbis and streams as SDL_mixer's
// music. A limiter over the whole keeps stacked sounds below full scale.
class AudioDevice : public AudioOutput {
public:
    // Null with `why` when there is no sound card to open.
    static std::shared_ptr<AudioDevice> open(std::string& why);
    ~AudioDevice() override;

    void play(const std::string& sound, float volume) override;
    void loop(const std::string& sound, float volume, float pitch) override;
    void stopLoop(const std::string& sound) override;

    struct Voice {
        std::string name;
        const Mix_Chunk* chunk = nullptr;
        double position = 0;  // in frames of the device's format
        float pitch = 1, volume = 0, target = 0;
        bool stopping = false;
        bool looping = true;  // false: a one-shot, gone at its end
    };

    // The limiter's ceiling: -1 dBFS.
    static constexpr float kCeiling = 0.891f;
    static constexpr int kMaxVoices = 32;

private:
    AudioDevice() = default;
    Mix_Chunk* chunk(const std::string& sound);
    static void mixLoops(void* self, unsigned char* stream, int len);

    std::map<std::string, Mix_Chunk*> chunks_;  // null: the file could not be read
    std::mutex mutex_;                          // the loops, shared with the mixing thread
    std::vector<Voice> voices_;
    std::string musicName_;  // the streamed loop playing, if any
    Mix_Music* music_ = nullptr;
    std::vector<float> mix_;  // this callback's sum, before the limiter
    float gain_ = 1;          // the limiter's, kept across callbacks
    int channels_ = 2;
    int frequency_ = 44100;
};

}  // namespace rut
