/*
 * Finds, reads and hands out the one settings asset of the services layer. Instance looks it up on
 * first use through isSettingsFile and LoadFile and keeps it in a shared slot; the other accessors
 * go through Instance, except Peek, which reports the slot as it is. g_settingsMutex guards the
 * slot, g_saidMutex the set of errors already logged. The slot shares ownership of the asset, so a
 * pointer from Instance or Peek lasts only while the slot or another owner holds it.
 */
#include "services/TallowinSettings.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/JsonText.h"
#include "platform/data/Reflect.h"
#include "services/TallowinLogger.h"

namespace Pelicorn {

namespace {
std::mutex g_settingsMutex;
std::shared_ptr<TallowinSettings>& settingsSlot() {
    static std::shared_ptr<TallowinSettings> s;
    return s;
}
constexpr const char* kResourceDir = "resources";
constexpr const char* kResourceName = "resources/TallowinSettings.json";

// The lookup runs again on every use while no instance exists; a broken file is named once until
// an instance is set.
std::mutex g_saidMutex;
std::set<std::string>& said() {
    static std::set<std::string> s;
    return s;
}
void reportOnce(const std::string& line) {
    {
        std::lock_guard lock(g_saidMutex);
        if (!said().insert(line).second) return;
    }
    rut::Log::error(line);
}

bool readSettingsJson(const std::string& assetPath, nlohmann::json& j) {
    std::string text, why;
    if (!rut::Assets::readText(assetPath, text, why)) {
        reportOnce("TallowinSettings: cannot read '" + assetPath + "': " + why);
        return false;
    }
    rut::JsonTextError je;
    if (!rut::parseJsonText(text, j, je)) {
        reportOnce(rut::LoadError{assetPath, je.jsonPath, "malformed JSON: " + je.reason}.text());
        return false;
    }
    return true;
}

bool isSettingsFile(const std::string& assetPath) {
    nlohmann::json j;
    if (!readSettingsJson(assetPath, j)) return false;
    // is_object comes first because operator[] with a key throws on an array or a number. The type
    // test keeps unrelated JSON files under resources out of the count.
    return j.is_object() && j.contains("type") && j["type"] == TallowinSettings::kTypeName;
}
}  // namespace

void TallowinSettings::reflect(rut::TypeBuilder<TallowinSettings>& t) {
    // These names are the keys in the settings file, so renaming one here breaks existing files.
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
    nlohmann::json j;
    if (!readSettingsJson(assetPath, j)) return nullptr;
    if (!j.is_object()) {
        reportOnce("TallowinSettings: '" + assetPath + "' is not a JSON object");
        return nullptr;
    }
    std::vector<rut::LoadError> errors;
    rut::LoadContext ctx(assetPath, errors);
    auto s = std::make_shared<TallowinSettings>();
    // "type" has no field in reflect, so it is named here for the strict loader.
    rut::readRecord(s.get(), rut::typeInfoOf<TallowinSettings>(), j, ctx, {"type"});
    // The loader is strict; what it could not read keeps the new asset's value.
    for (auto& e : errors) rut::Log::error(e.text());
    return s;
}

TallowinSettings* TallowinSettings::Instance() {
    {
        // The lock is dropped before the lookup: the error path below calls TallowinLogger, whose
        // Peek takes this same non-recursive mutex and would deadlock.
        std::lock_guard lock(g_settingsMutex);
        if (settingsSlot()) return settingsSlot().get();
    }
    std::vector<std::string> found;
    // A valid default file ends the search, so other settings assets under resources go unnoticed.
    // Without it the folder decides: one match is loaded, while zero or two give null.
    if (rut::Assets::exists(kResourceName) && isSettingsFile(kResourceName)) found.push_back(kResourceName);
    if (found.empty()) {
        rut::Log::diagnostic("NOT found, search all");
        for (const std::string& path : rut::Assets::list(kResourceDir, ".json"))
            if (isSettingsFile(path)) found.push_back(path);
    }
    std::shared_ptr<TallowinSettings> s;
    if (found.size() == 1) s = LoadFile(found.front());
    if (!s) {
        // The logger only peeks at the instance, so this cannot recurse.
        TallowinLogger::Error(std::string("Found 0 or multiple ") + kTypeName +
                              "s in Resources folder. There should only be one.");
        return nullptr;
    }
    std::lock_guard lock(g_settingsMutex);
    settingsSlot() = s;
    return settingsSlot().get();
}

TallowinSettings* TallowinSettings::Peek() {
    std::lock_guard lock(g_settingsMutex);
    return settingsSlot().get();
}

AdSettings* TallowinSettings::AdSettings() {
    TallowinSettings* s = Instance();
    return s ? &s->adSettings : nullptr;
}

LogLevel TallowinSettings::GetLogLevel() {
    // May start a lookup, unlike the logger's own check; without an asset both settle on Warning.
    TallowinSettings* s = Instance();
    return s ? s->logLevel : LogLevel::Warning;
}

void TallowinSettings::SetLogLevel(LogLevel logLevel) {
    // With no asset the new level is dropped, not kept for later.
    if (TallowinSettings* s = Instance()) s->logLevel = logLevel;
}

void TallowinSettings::SetInstance(std::shared_ptr<TallowinSettings> settings) {
    {
        // The two locks are taken one after the other, not nested, so there is no lock order to
        // keep.
        std::lock_guard lock(g_saidMutex);
        said().clear();
    }
    std::lock_guard lock(g_settingsMutex);
    settingsSlot() = std::move(settings);
}

}  // namespace Pelicorn
