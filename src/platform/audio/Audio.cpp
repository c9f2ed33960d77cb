/*
 * Keeps one process-wide record of started one-shots and running loops, and mirrors it to an
 * output when one is attached. Calls update the record first and then the output, so the record is
 * the same with or without sound. Pausing silences loops at the output but leaves their entries,
 * from which resuming or attaching a new output starts them again.
 */
#include "platform/audio/Audio.h"

#include <algorithm>

namespace rut {
namespace {
struct Loop {
    std::string name;
    float volume = 1, pitch = 1;
};
struct State {
    std::shared_ptr<AudioOutput> out;
    std::vector<std::string> started;
    std::vector<Loop> loops;
    std::vector<std::string> loopsHeard;  // loops that played since the last take, stopped ones too
    bool paused = false;
};
State& st() {
    static State s;
    return s;
}
// Adds a name only once, so steering a loop every frame leaves one entry, placed where it was
// first heard.
void heardLoop(const std::string& name) {
    auto& h = st().loopsHeard;
    if (std::find(h.begin(), h.end(), name) == h.end()) h.push_back(name);
}
}  // namespace

void Audio::play(const std::string& sound, float volume) {
    st().started.push_back(sound);
    if (st().out) st().out->play(sound, std::clamp(volume, 0.0f, 1.0f));
}

void Audio::loop(const std::string& sound, float volume, float pitch) {
    auto& s = st();
    auto it = std::find_if(s.loops.begin(), s.loops.end(), [&](const Loop& l) { return l.name == sound; });
    if (it == s.loops.end()) it = s.loops.insert(s.loops.end(), Loop{sound});
    it->volume = std::clamp(volume, 0.0f, 1.0f);
    it->pitch = std::clamp(pitch, 0.1f, 4.0f);
    heardLoop(sound);
    // While paused only the entry changes; setPaused(false) later hands the newest volume and
    // pitch to the output.
    if (s.out && !s.paused) s.out->loop(sound, it->volume, it->pitch);
}

void Audio::stopLoop(const std::string& sound) {
    auto& s = st();
    auto it = std::find_if(s.loops.begin(), s.loops.end(), [&](const Loop& l) { return l.name == sound; });
    if (it == s.loops.end()) return;
    s.loops.erase(it);
    if (s.out && !s.paused) s.out->stopLoop(sound);
}

void Audio::setPaused(bool paused) {
    auto& s = st();
    if (s.paused == paused) return;
    s.paused = paused;
    if (!s.out) return;
    for (const Loop& l : s.loops) {
        if (paused)
            s.out->stopLoop(l.name);
        else
            s.out->loop(l.name, l.volume, l.pitch);
    }
}

bool Audio::paused() { return st().paused; }

void Audio::stopAll() {
    auto& s = st();
    // Iterates over a copy, because stopLoop erases from the list being walked.
    const auto loops = s.loops;
    for (const Loop& l : loops) stopLoop(l.name);
}

bool Audio::looping(const std::string& sound) {
    const auto& l = st().loops;
    return std::any_of(l.begin(), l.end(), [&](const Loop& x) { return x.name == sound; });
}

std::vector<std::string> Audio::takeHeard() {
    auto& s = st();
    std::vector<std::string> out = std::move(s.started);
    s.started.clear();
    out.insert(out.end(), s.loopsHeard.begin(), s.loopsHeard.end());
    s.loopsHeard.clear();
    // Loops still running open the next record at once, so one that nobody steers again, or that
    // stops before the next take, is still reported there.
    for (const Loop& l : s.loops) heardLoop(l.name);
    return out;
}

void Audio::setOutput(std::shared_ptr<AudioOutput> out) {
    auto& s = st();
    s.out = std::move(out);
    if (s.out && !s.paused)
        for (const Loop& l : s.loops) s.out->loop(l.name, l.volume, l.pitch);
}

void Audio::reset() {
    auto& s = st();
    // When paused, the output's loops were already stopped by setPaused.
    if (s.out && !s.paused)
        for (const Loop& l : s.loops) s.out->stopLoop(l.name);
    s.paused = false;
    s.started.clear();
    s.loops.clear();
    s.loopsHeard.clear();
}

}  // namespace rut
