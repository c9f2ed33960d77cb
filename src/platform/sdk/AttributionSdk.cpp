/*
 * Turns attribution calls into JSON lines. Each call builds an object with the next sequence
 * number and passes its text to append, which stores it in memory and, if a directory was given,
 * adds it to attribution.jsonl. The mutex covers the stored lines and the file write, while the
 * sequence number and the ids are changed outside it and rely on the class being used from one
 * thread.
 */
#include "platform/sdk/AttributionSdk.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/JsonText.h"

namespace rut {

namespace {
std::shared_ptr<AttributionSdk>& attributionSlot() {
    static std::shared_ptr<AttributionSdk> s;
    return s;
}
}  // namespace

AttributionSdk& AttributionSdk::current() {
    // Made on first use without a directory, so its lines stay in memory. Setting a null pointer
    // brings back a fresh one on the next call. The returned reference does not keep the object
    // alive once setCurrent replaces it.
    if (!attributionSlot()) attributionSlot() = std::make_shared<FileAttributionSdk>();
    return *attributionSlot();
}

void AttributionSdk::setCurrent(std::shared_ptr<AttributionSdk> sdk) { attributionSlot() = std::move(sdk); }

void FileAttributionSdk::append(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    if (dir_.empty()) return;
    std::ofstream out(std::filesystem::path(dir_) / "attribution.jsonl", std::ios::app);
    if (out) out << line << '\n';
}

std::vector<std::string> FileAttributionSdk::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Both credentials are stored before the line is built, because hasCredentials() reads them. The
// line carries just its true or false: a key with an empty secret gives false, yet the SDK still
// counts as initialised.
void FileAttributionSdk::initialize(const std::string& apiKey, const std::string& secret) {
    apiKey_ = apiKey;
    secret_ = secret;
    initialized_ = true;
    append(
        dumpJson(nlohmann::json{{"seq", ++seq_}, {"call", "initialize"}, {"credentials", hasCredentials()}}));
}

void FileAttributionSdk::registerAppForAdNetworkAttribution() {
    append(dumpJson(nlohmann::json{{"seq", ++seq_}, {"call", "registerAppForAdNetworkAttribution"}}));
}

void FileAttributionSdk::setCustomUserId(const std::string& userId) {
    userId_ = userId;
    append(dumpJson(nlohmann::json{{"seq", ++seq_}, {"call", "setCustomUserId"}, {"userId", userId}}));
}

void FileAttributionSdk::trackEvent(const std::string& name) {
    append(dumpJson(nlohmann::json{{"seq", ++seq_}, {"event", name}}));
}

void FileAttributionSdk::trackEvent(const std::string& name,
                                    const std::vector<std::pair<std::string, std::string>>& attributes) {
    nlohmann::json a = nlohmann::json::array();
    // Each pair becomes a two-element array, as in [["a","1"],["a","2"]], so order and repeated
    // names are kept, which the object form below cannot do.
    for (auto& [k, v] : attributes) a.push_back({k, v});
    append(dumpJson(nlohmann::json{{"seq", ++seq_}, {"event", name}, {"attributes", a}}));
}

void FileAttributionSdk::trackEvent(const std::map<std::string, std::string>& attributes,
                                    const std::string& name) {
    nlohmann::json a = nlohmann::json::object();
    for (auto& [k, v] : attributes) a[k] = v;
    append(dumpJson(nlohmann::json{{"seq", ++seq_}, {"event", name}, {"attributes", a}}));
}

void FileAttributionSdk::trackAdRevenue(const AdRevenueRecord& r) {
    append(dumpJson(nlohmann::json{{"seq", ++seq_},
                                   {"adRevenue",
                                    {{"adPlatform", r.adPlatform},
                                     {"currency", r.currency},
                                     {"revenue", r.revenue},
                                     {"adUnitId", r.adUnitId},
                                     {"networkName", r.networkName},
                                     {"placement", r.placement}}}}));
}

}  // namespace rut
