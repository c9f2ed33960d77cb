#include "course/AINameAndCountry.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace {
// Split at every comma, keeping empty pieces and blanks.
std::vector<std::string> splitNames(const std::string& s) {
    // The result always holds at least one piece, so getRandomName can index it unchecked: "A,,B"
    // gives "A", "" and "B", and an empty string gives one empty piece.
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t c = s.find(',', start);
        out.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos) return out;
        start = c + 1;
    }
}
}  // namespace

void aiid::reflect(rut::TypeBuilder<aiid>& t) { t.field("name", &aiid::name).field("flag", &aiid::flag); }

void AINameAndCountry::reflect(rut::TypeBuilder<AINameAndCountry>& t) {
    t.field("names", &AINameAndCountry::names)
        .field("flags", &AINameAndCountry::flags)
        .method("FillList", &AINameAndCountry::FillList);
}

void AINameAndCountry::onCreate() {
    // The names live in the home scene, but every run draws from them after a level has replaced
    // that scene: they survive loads, and the home scene's next copy takes over from this one.
    if (AINameAndCountry* old = Instance.get(); old && old != this)
        rut::Engine::current().destroy(old->object());
    Instance = rut::Ref<AINameAndCountry>(this);
    object().markSurviveLoads();
}

std::string AINameAndCountry::getRandomName() const {
    auto pieces = splitNames(names);
    return pieces[static_cast<size_t>(rut::Random::range(0, static_cast<int>(pieces.size())))];
}

rut::Sprite AINameAndCountry::getRandomFlag() const {
    if (flags.empty()) {
        rut::Log::error("AINameAndCountry: no flags to choose from");
        return {};
    }
    return flags[static_cast<size_t>(rut::Random::range(0, static_cast<int>(flags.size())))];
}

void AINameAndCountry::FillList() {
    // Appends without clearing, so a second call adds every name again. With no flags, the error
    // is logged once per name and the entries get a default sprite.
    for (auto& n : splitNames(names)) aiidlist.push_back({n, getRandomFlag()});
}
