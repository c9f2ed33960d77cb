/*
 * Finds, loads and hands out the single settings object the services layer shares. Instance
 * returns the cached object, or searches the resources, loads the one match through LoadFile and
 * stores it in slot(). Peek reads the same slot without searching, which is what lets
 * TallowinLogger consult the log level while a lookup is still failing. The shared slot is
 * accessed under g_mutex, and the lock is never held during file reading or logging.
 */
#include "services/TallowinSettings.h"

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/Reflect.h"
#include "services/TallowinLogger.h"

namespace Pelicorn {

namespace {
std::mutex g_mutex;
// Callers hold g_mutex. The function-local static is built on first use, so the slot exists
// however early it is asked for.
std::shared_ptr<TallowinSettings>& slot() {
    static std::shared_ptr<TallowinSettings> s;
    return s;
}
constexpr const char* kResourceDir = "resources";
constexpr const char* kResourceName = "resources/TallowinSettings.json";

// Parsing runs with exceptions off: malformed text gives a discarded value, which is not an
// object, so a broken or unrelated JSON file is passed over silently during the search.
bool isSettingsFile(const std::string& assetPath) {
    std::string text, why;
    if (!rut::Assets::readText(assetPath, text, why)) return false;
    auto j = nlohmann::json::parse(text, nullptr, false);
    return j.is_object() && j.contains("type") && j["type"] == TallowinSettings::kTypeName;
}
}  // namespace

void TallowinSettings::reflect(rut::TypeBuilder<TallowinSettings>& t) {
    t.field("initializeOnLaunch", &TallowinSettings::initializeOnLaunch)
        .field("initializationDelay", &TallowinSettings::initializationDelay)
        .field("logLevel", &TallowinSettings::logLevel)
        .field("isTestMode", &TallowinSettings::isTestMode)
        .field("adSettings", &TallowinSettings::adSettings)
        .field("gameKey", &TallowinSettings::gameKey)
        .field("companyLogo", &TallowinSettings::companyLogo)
        .field("gameSceneName", &TallowinSettings::gameSceneName);
}

std::shared_ptr<TallowinSettings> TallowinSettings::LoadFile(const std::string& assetPath) {
    std::string text, why;
    if (!rut::Assets::readText(assetPath, text, why)) {
        rut::Log::error("TallowinSettings: cannot read '" + assetPath + "': " + why);
        return nullptr;
    }
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        rut::Log::error("TallowinSettings: '" + assetPath + "' is not a JSON object");
        return nullptr;
    }
    std::vector<rut::LoadError> errors;
    rut::LoadContext ctx(assetPath, errors);
    auto s = std::make_shared<TallowinSettings>();
    // "type" marks the file's kind and is not a field in reflect, so its key is passed separately.
    rut::readRecord(s.get(), rut::typeInfoOf<TallowinSettings>(), j, ctx, {"type"});
    // The loader is strict; what it could not read keeps the new asset's value.
    for (auto& e : errors) rut::Log::error(e.text());
    return s;
}

TallowinSettings* TallowinSettings::Instance() {
    {
        // The lock ends with this block because the failure path below logs through
        // TallowinLogger, whose Peek takes the same non-recursive mutex; holding it would
        // deadlock.
        std::lock_guard lock(g_mutex);
        if (slot()) return slot().get();
    }
    std::vector<std::string> found;
    // A valid default file ends the search, so duplicates elsewhere are noticed only when this one
    // is absent or of another type.
    if (rut::Assets::exists(kResourceName) && isSettingsFile(kResourceName)) found.push_back(kResourceName);
    if (found.empty()) {
        rut::Log::diagnostic("NOT found, search all");
        std::error_code ec;
        const auto root = rut::Assets::root() / kResourceDir;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file() || it->path().extension() != ".json") continue;
            const std::string rel = std::filesystem::relative(it->path(), rut::Assets::root()).generic_string();
            if (isSettingsFile(rel)) found.push_back(rel);
        }
    }
    std::shared_ptr<TallowinSettings> s;
    if (found.size() == 1) s = LoadFile(found.front());
    // Two matches fail just as none does. Nothing is cached on failure, so the next call searches
    // again.
    if (!s) {
        // The logger only peeks at the instance, so this cannot recurse.
        TallowinLogger::Error(std::string("Found 0 or multiple ") + kTypeName +
                              "s in Resources folder. There should only be one.");
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    slot() = s;
    return slot().get();
}

TallowinSettings* TallowinSettings::Peek() {
    std::lock_guard lock(g_mutex);
    return slot().get();
}

AdSettings* TallowinSettings::AdSettings() {
    TallowinSettings* s = Instance();
    return s ? &s->adSettings : nullptr;
}

LogLevel TallowinSettings::GetLogLevel() {
    TallowinSettings* s = Instance();
    return s ? s->logLevel : LogLevel::Warning;
}

void TallowinSettings::SetLogLevel(LogLevel logLevel) {
    if (TallowinSettings* s = Instance()) s->logLevel = logLevel;
}

// Callers hold raw pointers that do not keep the old object alive, so fetch them again after a
// swap.
void TallowinSettings::SetInstance(std::shared_ptr<TallowinSettings> settings) {
    std::lock_guard lock(g_mutex);
    slot() = std::move(settings);
}

}  // namespace Pelicorn
