#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/IEventTracker.h"

namespace Pelicorn {

// The services layer's public calls for stage and custom events: each goes to
// every tracker in list order. The game itself does not call it.
class EventTracker {
public:
    static void Initialize();
    static void TryStage(int stageNum, const std::string& stageName = "Stage");
    static void ClearStage(int stageNum, const std::string& stageName = "Stage");
    static void LogCustomEvent(const std::string& eventName,
                               const std::optional<StringParameters>& parameters = std::nullopt);
    static void LogEvent(const std::string& eventName,
                         const std::optional<EventParameters>& parameters = std::nullopt);

    // The trackers (tests look at them; empty until Initialize).
    static const std::vector<std::shared_ptr<IEventTracker>>& trackers() { return _eventTrackers; }
    // Back to a run's start (tests).
    static void Reset();

private:
    static inline std::vector<std::shared_ptr<IEventTracker>> _eventTrackers;
};

}  // namespace Pelicorn
