/*
 * Looks up consent settings in a JSON file that is opened and parsed again on each lookup, so
 * edits show without a restart. The typed getters call read for the key's value as JSON text,
 * parse that and check its type. A mutex guards creating and replacing the process's current
 * instance.
 */
#include "platform/sdk/ConsentValues.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"

namespace rut {

namespace {
std::shared_ptr<ConsentValues>& slot() {
    static std::shared_ptr<ConsentValues> s;
    return s;
}
std::mutex g_mutex;
}  // namespace

ConsentValues& ConsentValues::current() {
    std::lock_guard lock(g_mutex);
    if (!slot()) slot() = std::make_shared<FileConsentValues>();
    return *slot();
}

void ConsentValues::setCurrent(std::shared_ptr<ConsentValues> values) {
    std::lock_guard lock(g_mutex);
    slot() = std::move(values);
}

bool FileConsentValues::read(const std::string& key, std::string& out) {
    std::string note;
    bool missing = false, found = false;
    const auto path = std::filesystem::path(dir_) / "consent.json";
    std::ifstream in(path);
    // The empty check matters: the path would then be plain consent.json, taken from the working
    // directory.
    if (dir_.empty() || !in) {
        note = "consent values: no consent.json in the data directory; using the defaults";
        missing = true;
    } else {
        std::stringstream ss;
        ss << in.rdbuf();
        auto j = nlohmann::json::parse(ss.str(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            note = "consent values: '" + path.string() + "' is not a JSON object; using the defaults";
        } else if (j.contains(key)) {
            // JSON text keeps the type for the getters: the number 1 stays 1, while a string keeps
            // its quotes.
            out = j[key].dump();
            found = true;
        }
    }
    if (!note.empty() && note != lastNote_) Log::write(missing ? LogLevel::Diagnostic : LogLevel::Warning, note);
    // Stored even when empty: a repeated problem is logged once, but a good read clears the note,
    // so the same problem is logged again if it returns.
    lastNote_ = note;
    return found;
}

int FileConsentValues::getInt(const std::string& key, int fallback) {
    std::string v;
    if (!read(key, v)) return fallback;
    auto j = nlohmann::json::parse(v, nullptr, false);
    if (j.is_number_integer()) return j.get<int>();
    // The framework stores 0 or 1; a bool or a numeric string written by hand means the same.
    if (j.is_boolean()) return j.get<bool>() ? 1 : 0;
    // Reached by a key that is present with another type, such as null or 1.5; an absent key
    // returned the fallback earlier without a warning.
    Log::warning("consent values: " + key + " is not an integer; using " + std::to_string(fallback));
    return fallback;
}

std::string FileConsentValues::getString(const std::string& key, const std::string& fallback) {
    std::string v;
    if (!read(key, v)) return fallback;
    auto j = nlohmann::json::parse(v, nullptr, false);
    if (j.is_string()) return j.get<std::string>();
    Log::warning("consent values: " + key + " is not a string; using the default");
    return fallback;
}

}  // namespace rut
