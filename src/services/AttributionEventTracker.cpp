/*
 * Sends stage and custom events to the attribution SDK as an event name with text attributes, and
 * logs what was sent. Initialize opens the tracker at once if the services layer is up, otherwise
 * when that layer raises its event. Until then the logging calls warn and return, and their events
 * are dropped, not queued for later.
 */
#include "services/AttributionEventTracker.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/data/JsonText.h"
#include "platform/sdk/AttributionSdk.h"
#include "services/Tallowin.h"
#include "services/TallowinLogger.h"

namespace Pelicorn {

namespace {

constexpr const char* kNotInitialized = "Event Tracker is NOT initialized!";

rut::AttributionSdk& sdk() { return rut::AttributionSdk::current(); }

}  // namespace

void AttributionEventTracker::Initialize() {
    if (_isInitialized) {
        TallowinLogger::Warn("Event Tracker is already initialized!");
        return;
    }
    if (Tallowin::isInitialized()) {
        TallowinLogger::Info("Initialize Event Tracker");
        _isInitialized = true;
        return;
    }
    // Once: start-up raises its event a single time, and a second wait would
    // initialise twice.
    if (waiting_) return;
    waiting_ = true;
    // The callback holds only a weak reference, so waiting does not keep the tracker alive, and it
    // checks that before touching `this`. The tracker must be owned by a shared_ptr: otherwise the
    // weak reference is empty and the callback returns without initialising.
    std::weak_ptr<AttributionEventTracker> self = weak_from_this();
    Tallowin::OnTallowinInitialized.add([self, this] {
        if (self.expired()) return;
        // Cleared before the second Initialize, which would otherwise return at the waiting_ check
        // if the layer still did not report itself ready.
        waiting_ = false;
        Initialize();
    });
}

void AttributionEventTracker::TryStage(int stageNum, const std::string& stageName) {
    if (!_isInitialized) {
        TallowinLogger::Warn(kNotInitialized);
        return;
    }
    TallowinLogger::Info("[Tessin Event Tracker] Trying " + stageName + " " + std::to_string(stageNum));
    sdk().trackEvent("Try", {{stageName, std::to_string(stageNum)}});
}

// The milestone name uses the number alone, whatever stageName says. Once initialised, stage 20
// with the name "Level" sends "Stage20" and then "Clear" with Level = 20; stage 21 sends only
// "Clear".
void AttributionEventTracker::ClearStage(int stageNum, const std::string& stageName) {
    // The milestones go out whether or not the tracker is ready.
    if (stageNum == 10 || stageNum == 20 || stageNum == 30)
        sdk().trackEvent("Stage" + std::to_string(stageNum));
    if (!_isInitialized) {
        TallowinLogger::Warn(kNotInitialized);
        return;
    }
    TallowinLogger::Info("[Tessin Event Tracker] Cleared " + stageName + " " + std::to_string(stageNum));
    sdk().trackEvent("Clear", {{stageName, std::to_string(stageNum)}});
}

void AttributionEventTracker::LogCustomEvent(const std::string& eventName,
                                             const std::optional<StringParameters>& parameters) {
    if (!_isInitialized) {
        TallowinLogger::Warn(kNotInitialized);
        return;
    }
    if (!parameters) {
        sdk().trackEvent(eventName);
        TallowinLogger::Info("[Tessin Event Tracker] " + eventName + " logged without any parameters");
        return;
    }
    // Parameters that are present but empty also come this way, with an empty map. For a repeated
    // key the map keeps the last value, while the log text lists every pair.
    std::map<std::string, std::string> attributes;
    std::string list = "\n";
    for (auto& [k, v] : *parameters) {
        attributes[k] = v;
        list += k + " : " + v + "\n";
    }
    sdk().trackEvent(attributes, eventName);
    TallowinLogger::Info("[Tessin Event Tracker] " + eventName + " logged with parameters: " + list);
}

void AttributionEventTracker::LogEvent(const std::string& eventName,
                                       const std::optional<EventParameters>& parameters) {
    if (!_isInitialized) {
        TallowinLogger::Warn(kNotInitialized);
        return;
    }
    if (!parameters) {
        sdk().trackEvent(eventName);
        TallowinLogger::Info("[Tessin Event Tracker] " + eventName + " logged without any parameters");
        return;
    }
    // Two copies are built: text attributes for the SDK, and JSON for the log that keeps the given
    // order and the number types. An integer 3 under "level" is sent as "3" and logged as
    // {"level":3}.
    std::map<std::string, std::string> attributes;
    nlohmann::ordered_json shown = nlohmann::ordered_json::object();
    for (auto& [k, v] : *parameters) {
        attributes[k] = eventValueText(v);
        // A named copy: clang 14 cannot capture a structured binding.
        const std::string& key = k;
        std::visit([&](auto& x) { shown[key] = x; }, v);
    }
    sdk().trackEvent(attributes, eventName);
    TallowinLogger::Info("[Tessin Event Tracker] " + eventName +
                         " logged with parameters: " + rut::dumpJson(shown));
}

}  // namespace Pelicorn
