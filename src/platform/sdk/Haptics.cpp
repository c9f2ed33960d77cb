/*
 * Keeps a count and the latest pattern of haptic requests and forwards each one to an installed
 * player. Without a player, play still counts and logs the request. The state is process-wide and
 * has no lock, so calls must not overlap between threads.
 */
#include "platform/sdk/Haptics.h"

#include "platform/core/Log.h"

namespace rut {
namespace {
struct HapticsStateData {
    std::function<void(Haptics::Pattern)> player;
    int count = 0;
    Haptics::Pattern last = Haptics::Pattern::Selection;
};
HapticsStateData& hapticsState() {
    static HapticsStateData s;
    return s;
}
}  // namespace

const char* Haptics::name(Pattern p) {
    switch (p) {
        case Pattern::Selection:
            return "Selection";
        case Pattern::Success:
            return "Success";
        case Pattern::Warning:
            return "Warning";
        case Pattern::Failure:
            return "Failure";
        case Pattern::LightImpact:
            return "LightImpact";
        case Pattern::MediumImpact:
            return "MediumImpact";
        case Pattern::HeavyImpact:
            return "HeavyImpact";
    }
    return "?";
}

void Haptics::play(Pattern p) {
    auto& s = hapticsState();
    ++s.count;
    // Recorded before the player runs, so a player that asks for playCount() or lastPattern() sees
    // the current request.
    s.last = p;
    Log::diagnostic(std::string("haptic ") + name(p));
    if (s.player) s.player(p);
}

void Haptics::setPlayer(std::function<void(Pattern)> player) { hapticsState().player = std::move(player); }
int Haptics::playCount() { return hapticsState().count; }
Haptics::Pattern Haptics::lastPattern() { return hapticsState().last; }
// The installed player stays; just the record is cleared.
void Haptics::reset() {
    hapticsState().count = 0;
    hapticsState().last = Pattern::Selection;
}

}  // namespace rut
