/*
 * Records analytics events as numbered JSON lines on the local machine. progressionEvent and
 * adEvent each build a JSON object and hand it to append, which numbers it, keeps its text as the
 * last event and, when a directory is set, adds it to analytics.jsonl there. The state is one
 * process-wide struct behind one mutex, so calls may come from several threads. initialize belongs
 * before the first event: append warns otherwise, but still records the event.
 */
#include "platform/sdk/AnalyticsSdk.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/data/JsonText.h"

namespace rut {
namespace {
struct AnalyticsStateData {
    std::mutex mutex;
    std::string dir;
    bool initialized = false;
    int count = 0;
    std::string last;
};
AnalyticsStateData& analyticsState() {
    static AnalyticsStateData s;
    return s;
}
const char* name(AnalyticsSdk::Progression p) {
    switch (p) {
        case AnalyticsSdk::Progression::Start:
            return "Start";
        case AnalyticsSdk::Progression::Complete:
            return "Complete";
        case AnalyticsSdk::Progression::Fail:
            return "Fail";
    }
    return "?";
}
const char* name(AnalyticsSdk::AdAction a) {
    return a == AnalyticsSdk::AdAction::Show ? "Show" : "RewardReceived";
}
const char* name(AnalyticsSdk::AdType t) {
    switch (t) {
        case AnalyticsSdk::AdType::RewardedVideo:
            return "RewardedVideo";
        case AnalyticsSdk::AdType::Interstitial:
            return "Interstitial";
        case AnalyticsSdk::AdType::Banner:
            return "Banner";
    }
    return "?";
}
// Taken by value because the sequence number is added to the object here. The lock is held through
// the file write, so lines reach the file in seq order.
void append(nlohmann::json ev) {
    auto& s = analyticsState();
    std::lock_guard lock(s.mutex);
    if (!s.initialized) Log::warning("analytics event before the analytics SDK was initialised");
    // Counting stops at the largest int instead of overflowing; events after that share one seq.
    if (s.count < std::numeric_limits<int>::max()) ++s.count;
    ev["seq"] = s.count;
    s.last = dumpJson(ev);
    if (s.dir.empty()) return;
    // Append mode keeps earlier lines. The stream does not create a missing directory; the event
    // then survives in memory alone.
    std::ofstream out(std::filesystem::path(s.dir) / "analytics.jsonl", std::ios::app);
    if (out) out << s.last << '\n';
}
}  // namespace

void AnalyticsSdk::setDataDir(const std::string& dir) {
    std::lock_guard lock(analyticsState().mutex);
    analyticsState().dir = dir;
}
void AnalyticsSdk::initialize() {
    std::lock_guard lock(analyticsState().mutex);
    analyticsState().initialized = true;
}
bool AnalyticsSdk::isInitialized() {
    std::lock_guard lock(analyticsState().mutex);
    return analyticsState().initialized;
}
void AnalyticsSdk::progressionEvent(Progression status, const std::string& n) {
    append({{"event", "progression"}, {"status", name(status)}, {"progression", n}});
}
void AnalyticsSdk::adEvent(AdAction action, AdType type, const std::string& adSdkName,
                           const std::string& placement) {
    append({{"event", "ad"},
            {"action", name(action)},
            {"type", name(type)},
            {"adSdkName", adSdkName},
            {"placement", placement}});
}
int AnalyticsSdk::eventCount() {
    std::lock_guard lock(analyticsState().mutex);
    return analyticsState().count;
}
std::string AnalyticsSdk::lastEvent() {
    std::lock_guard lock(analyticsState().mutex);
    return analyticsState().last;
}
// The directory and the file are left alone, so numbering starts again at 1 further down the same
// file.
void AnalyticsSdk::reset() {
    std::lock_guard lock(analyticsState().mutex);
    analyticsState().initialized = false;
    analyticsState().count = 0;
    analyticsState().last.clear();
}

}  // namespace rut
