#pragma once
#include <memory>

#include "services/IEventTracker.h"

namespace Pelicorn {

// Stage and custom events as attribution events. Until the services layer has
// started it only says so, except for the stage milestones, which always go
// out.
class AttributionEventTracker : public IEventTracker,
                                public std::enable_shared_from_this<AttributionEventTracker> {
public:
    bool IsInitialized() const override { return _isInitialized; }
    void Initialize() override;
    void TryStage(int stageNum, const std::string& stageName = "Stage") override;
    void ClearStage(int stageNum, const std::string& stageName = "Stage") override;
    void LogCustomEvent(const std::string& eventName,
                        const std::optional<StringParameters>& parameters = std::nullopt) override;
    void LogEvent(const std::string& eventName,
                  const std::optional<EventParameters>& parameters = std::nullopt) override;

private:
    bool _isInitialized = false;
    bool waiting_ = false;
};

}  // namespace Pelicorn
