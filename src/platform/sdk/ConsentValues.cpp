/*
 * Serves consent values from consent.json, falling back to the caller's default when the file or
 * the key gives nothing usable. getInt and getString both go through read, which parses the file
 * again on each access, so an edit shows at the next call. read also remembers its last complaint,
 * to avoid logging it on each access. The process-wide instance is created on demand under a
 * mutex.
 */
#include "platform/sdk/ConsentValues.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/JsonText.h"

namespace rut {

namespace {
std::shared_ptr<ConsentValues>& consentSlot() {
    static std::shared_ptr<ConsentValues> s;
    return s;
}
std::mutex g_consentMutex;
}  // namespace

ConsentValues& ConsentValues::current() {
    std::lock_guard lock(g_consentMutex);
    if (!consentSlot()) consentSlot() = std::make_shared<FileConsentValues>();
    return *consentSlot();
}

void ConsentValues::setCurrent(std::shared_ptr<ConsentValues> values) {
    std::lock_guard lock(g_consentMutex);
    consentSlot() = std::move(values);
}

bool FileConsentValues::read(const std::string& key, nlohmann::json& out) {
    std::string note;
    bool missing = false, found = false;
    const auto path = std::filesystem::path(dir_) / "consent.json";
    nlohmann::json j;
    std::string why;
    // An empty directory counts as a missing file, so the current working directory is not
    // searched.
    const auto got = dir_.empty() ? JsonFileRead::Missing : readJsonFile(path, j, why);
    if (got == JsonFileRead::Missing) {
        note = "consent values: no consent.json in the data directory; using the defaults";
        missing = true;
    } else if (got == JsonFileRead::Failed) {
        note = "consent values: '" + path.string() + "': " + why + "; using the defaults";
    } else if (!j.is_object()) {
        note = "consent values: '" + path.string() + "' is not a JSON object; using the defaults";
    } else if (auto it = j.find(key); it != j.end()) {
        out = std::move(*it);
        found = true;
    }
    // A key that is absent from a good file leaves the note empty and is not logged. Storing the
    // empty note also clears the memory: missing, missing, readable, missing logs the first and
    // the last.
    if (!note.empty() && note != lastNote_)
        Log::write(missing ? LogLevel::Diagnostic : LogLevel::Warning, note);
    lastNote_ = note;
    return found;
}

int FileConsentValues::getInt(const std::string& key, int fallback) {
    nlohmann::json j;
    if (!read(key, j)) return fallback;
    // This test is true for unsigned numbers too, so the range check picks the matching 64-bit
    // type first; reading a huge unsigned value as signed could wrap it into range.
    if (j.is_number_integer()) {
        // Checked before narrowing: 4294967297 must not read as 1.
        const bool fits = j.is_number_unsigned()
                              ? j.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                              : j.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                    j.get<int64_t>() <= std::numeric_limits<int>::max();
        if (fits) return static_cast<int>(j.get<int64_t>());
    }
    // The framework stores 0 or 1; a bool written by hand means the same.
    if (j.is_boolean()) return j.get<bool>() ? 1 : 0;
    // Whole numbers outside int's range end here as well, as do fractions and strings.
    Log::warning("consent values: " + key + " is not an integer; using " + std::to_string(fallback));
    return fallback;
}

std::string FileConsentValues::getString(const std::string& key, const std::string& fallback) {
    nlohmann::json j;
    if (!read(key, j)) return fallback;
    if (j.is_string()) return j.get<std::string>();
    Log::warning("consent values: " + key + " is not a string; using the default");
    return fallback;
}

}  // namespace rut
