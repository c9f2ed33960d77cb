#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Pelicorn {

// Custom event parameters, in the order given.
using StringParameters = std::vector<std::pair<std::string, std::string>>;
// Event parameters holding numbers or text, in the order given.
using EventValue = std::variant<int64_t, double, std::string>;
using EventParameters = std::vector<std::pair<std::string, EventValue>>;

// One destination of stage and custom events.
class IEventTracker {
public:
    virtual ~IEventTracker() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Initialize() = 0;
    virtual void TryStage(int stageNum, const std::string& stageName = "Stage") = 0;
    virtual void ClearStage(int stageNum, const std::string& stageName = "Stage") = 0;
    virtual void LogCustomEvent(const std::string& eventName,
                                const std::optional<StringParameters>& parameters = std::nullopt) = 0;
    virtual void LogEvent(const std::string& eventName,
                          const std::optional<EventParameters>& parameters = std::nullopt) = 0;
};

// A parameter value as text: integers plainly, numbers in their shortest form.
std::string eventValueText(const EventValue& v);

}  // namespace Pelicorn
