/*
 * Holds the services layer's run-time settings and fills them from two sources. Load builds a
 * fresh value from services.json and then the environment, both driven by the kKeys table, and
 * returns it without putting it in force; Set does that, and Get reads what Set stored. The other
 * methods derive things from the values: a base address, the names of absent credentials, and the
 * values to keep out of output.
 */
#include "services/RuntimeSettings.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/JsonText.h"

namespace Pelicorn {

namespace {
std::mutex g_runtimeMutex;
RuntimeSettings& current() {
    static RuntimeSettings s;
    return s;
}

struct Key {
    const char* json;
    const char* env;
    std::string RuntimeSettings::*member;
};
// One row serves both sources. A new setting needs its member and a row here; without the row its
// key is reported as unknown and its variable is not read.
const Key kKeys[] = {
    {"settingsHost", "RUTTRACK_SETTINGS_HOST", &RuntimeSettings::settingsHost},
    {"assetHost", "RUTTRACK_ASSET_HOST", &RuntimeSettings::assetHost},
    {"appId", "RUTTRACK_APP_ID", &RuntimeSettings::appId},
    {"mediationSdkKey", "RUTTRACK_MEDIATION_SDK_KEY", &RuntimeSettings::mediationSdkKey},
    {"attributionApiKey", "RUTTRACK_ATTRIBUTION_API_KEY", &RuntimeSettings::attributionApiKey},
    {"attributionSecret", "RUTTRACK_ATTRIBUTION_SECRET", &RuntimeSettings::attributionSecret},
    {"attributionAdPlatform", "RUTTRACK_ATTRIBUTION_AD_PLATFORM", &RuntimeSettings::attributionAdPlatform},
    {"caFile", "RUTTRACK_CA_FILE", &RuntimeSettings::caFile},
};
}  // namespace

const RuntimeSettings& RuntimeSettings::Get() {
    std::lock_guard lock(g_runtimeMutex);
    return current();
}

void RuntimeSettings::Set(RuntimeSettings s) {
    std::lock_guard lock(g_runtimeMutex);
    current() = std::move(s);
}

RuntimeSettings RuntimeSettings::Load(const std::string& dataDir) {
    RuntimeSettings s;
    const auto path = std::filesystem::path(dataDir) / "services.json";
    nlohmann::json j;
    std::string why;
    // A result other than Failed or Read passes the branches below silently, and the environment
    // alone fills the settings.
    const auto read = rut::readJsonFile(path, j, why);
    if (read == rut::JsonFileRead::Failed) {
        // The parser quotes the text where it stopped, and in this file that may be a credential.
        if (auto cut = why.find("; last read: "); cut != std::string::npos) why.erase(cut);
        rut::Log::warning("services settings: '" + path.string() + "': " + why + "; it is ignored");
    } else if (read == rut::JsonFileRead::Read && !j.is_object()) {
        rut::Log::warning("services settings: '" + path.string() + "' is not a JSON object; it is ignored");
    } else if (read == rut::JsonFileRead::Read) {
        // A bad entry costs only itself: the others are still taken, and the warnings name the
        // key, not its value.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const Key* key = nullptr;
            for (auto& k : kKeys)
                if (it.key() == k.json) key = &k;
            if (!key)
                rut::Log::warning("services settings: '" + path.string() + "': unknown key '" + it.key() +
                                  "'");
            else if (!it->is_string())
                rut::Log::warning("services settings: '" + path.string() + "': " + it.key() +
                                  " is not a string; it is ignored");
            else
                s.*(key->member) = it->get<std::string>();
        }
    }
    // Runs last so that the environment wins. A variable set to nothing counts as unset and cannot
    // blank a value from the file.
    for (auto& k : kKeys)
        if (const char* v = std::getenv(k.env); v && *v) s.*(k.member) = v;
    return s;
}

std::string RuntimeSettings::BaseUrl(const std::string& host) {
    if (host.empty()) return "";
    std::string h = host;
    while (!h.empty() && h.back() == '/') h.pop_back();
    if (h.find("://") != std::string::npos) return h;
    return "https://" + h;
}

std::vector<std::string> RuntimeSettings::MissingCredentials() const {
    std::vector<std::string> out;
    if (mediationSdkKey.empty()) out.push_back("mediationSdkKey");
    if (attributionApiKey.empty()) out.push_back("attributionApiKey");
    if (attributionSecret.empty()) out.push_back("attributionSecret");
    return out;
}

std::vector<std::string> RuntimeSettings::Secrets() const {
    std::vector<std::string> out;
    // Empty values are left out because an empty string is found in any text. The list holds the
    // real values, so it must not be logged itself.
    for (auto* v :
         {&settingsHost, &assetHost, &appId, &mediationSdkKey, &attributionApiKey, &attributionSecret})
        if (!v->empty()) out.push_back(*v);
    return out;
}

}  // namespace Pelicorn
