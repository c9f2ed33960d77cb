/*
 * Fans each stage or custom event out to the registered trackers, and turns event values into
 * text. Initialize builds the list and must come first: before it, or after Reset, the list is
 * empty and events go nowhere.
 */
#include "services/EventTracker.h"

#include <cmath>
#include <cstdio>

#include "services/AttributionEventTracker.h"
#include "services/TallowinLogger.h"

namespace Pelicorn {

std::string eventValueText(const EventValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        char buf[40];
        // Adds digits until the text reads back as the same double: 0.12 gives 0.1, then 0.12,
        // while 100 stops at one digit as 1e+02. Seventeen digits are enough for a double.
        for (int precision = 1; precision <= 17; ++precision) {
            std::snprintf(buf, sizeof buf, "%.*g", precision, *d);
            if (std::strtod(buf, nullptr) == *d) break;
        }
        return buf;
    }
    return std::get<std::string>(v);
}

void EventTracker::Initialize() {
    _eventTrackers = {std::make_shared<AttributionEventTracker>()};
    TallowinLogger::Warn(
        "Corvale Analytics is not enabled. Corvale Event "
        "Tracker will not be used");
    // Loops over a copy, so a tracker that changes the list during the call cannot invalidate the
    // loop.
    for (auto& t : std::vector(_eventTrackers)) t->Initialize();
}

void EventTracker::TryStage(int stageNum, const std::string& stageName) {
    for (auto& t : std::vector(_eventTrackers)) t->TryStage(stageNum, stageName);
}

void EventTracker::ClearStage(int stageNum, const std::string& stageName) {
    for (auto& t : std::vector(_eventTrackers)) t->ClearStage(stageNum, stageName);
}

void EventTracker::LogCustomEvent(const std::string& eventName,
                                  const std::optional<StringParameters>& parameters) {
    for (auto& t : std::vector(_eventTrackers)) t->LogCustomEvent(eventName, parameters);
}

void EventTracker::LogEvent(const std::string& eventName, const std::optional<EventParameters>& parameters) {
    for (auto& t : std::vector(_eventTrackers)) t->LogEvent(eventName, parameters);
}

void EventTracker::Reset() { _eventTrackers.clear(); }

}  // namespace Pelicorn
