#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"

struct Mix_Chunk;

namespace rut {

// The sound card through SDL_mixer: one-shots on its channels, loops mixed in by us after it, so
// a loop's pitch can follow the engine's revs. Sounds load from the assets on first use.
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
    };

private:
    AudioDevice() = default;
    Mix_Chunk* chunk(const std::string& sound);
    static void mixLoops(void* self, unsigned char* stream, int len);

    std::map<std::string, Mix_Chunk*> chunks_;  // null: the file could not be read
    std::mutex mutex_;                          // the loops, shared with the mixing thread
    std::vector<Voice> voices_;
    int channels_ = 2;
    int frequency_ = 44100;
};

}  // namespace rut
