/*
 * Gives the services layer's enums their text names and lower-cases strings. The LogLevel and
 * AdInitializationOrder names sit in tables that enumNames hands out, and toString for a log level
 * searches the same table, so the two cannot disagree. InitializationStatus and Platform use plain
 * switches.
 */
#include "services/TallowinTypes.h"

#include <algorithm>
#include <cctype>

namespace Pelicorn {

const char* toString(InitializationStatus s) {
    switch (s) {
        case InitializationStatus::NotInitialized:
            return "NotInitialized";
        case InitializationStatus::Initializing:
            return "Initializing";
        case InitializationStatus::Initialized:
            return "Initialized";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case, compilers can warn when a new enumerator is left out.
    return "?";
}

const char* toString(LogLevel l) {
    for (auto& [v, n] : enumNames(LogLevel{}))
        if (v == l) return n;
    // A level added to the enum but not to its enumNames table ends up here.
    return "?";
}

const char* toString(Platform p) {
    switch (p) {
        case Platform::Android:
            return "Android";
        case Platform::iOS:
            return "iOS";
        case Platform::Amazon:
            return "Amazon";
    }
    return "?";
}

std::string toLower(const std::string& s) {
    std::string out = s;
    // The lambda takes unsigned char because std::tolower is undefined for most negative values,
    // which a plain char can hold.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::span<const std::pair<LogLevel, const char*>> enumNames(LogLevel) {
    // Static because the returned span only points at the array. The parameter's value is unused;
    // its type picks the overload, as in enumNames(LogLevel{}).
    static const std::pair<LogLevel, const char*> names[] = {{LogLevel::None, "None"},
                                                             {LogLevel::Error, "Error"},
                                                             {LogLevel::Warning, "Warning"},
                                                             {LogLevel::Info, "Info"},
                                                             {LogLevel::Debug, "Debug"}};
    return names;
}

std::span<const std::pair<AdInitializationOrder, const char*>> enumNames(AdInitializationOrder) {
    using O = AdInitializationOrder;
    static const std::pair<O, const char*> names[] = {
        {O::Inter_Reward_Banner, "Inter_Reward_Banner"}, {O::Inter_Banner_Reward, "Inter_Banner_Reward"},
        {O::Reward_Inter_Banner, "Reward_Inter_Banner"}, {O::Reward_Banner_Inter, "Reward_Banner_Inter"},
        {O::Banner_Inter_Reward, "Banner_Inter_Reward"}, {O::Banner_Reward_Inter, "Banner_Reward_Inter"}};
    return names;
}

}  // namespace Pelicorn
