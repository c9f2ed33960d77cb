#pragma once
#include <functional>
#include <string>

#include "platform/core/Event.h"
#include "platform/scene/Routine.h"
#include "platform/sdk/AdMediation.h"
#include "services/TallowinTypes.h"

namespace Pelicorn {

// The services SDK's entry: brings up, in order, the ad mediation SDK with the privacy values,
// the social SDK, the attribution SDK, the revenue reports and the ads manager. It starts by
// itself after the first scene (AfterFirstSceneLoaded); the game never calls it.
class Tallowin {
public:
    static inline InitializationStatus initializationStatus = InitializationStatus::NotInitialized;
    // Raised once when start-up completes, then cleared.
    static inline rut::Event<> OnTallowinInitialized;
    static bool isInitialized() { return initializationStatus == InitializationStatus::Initialized; }

    static constexpr const char* Version = "3.2.3";

    // Manual start, for a settings asset that does not start on launch.
    static void Initialize();
    static void SetUserId(const std::string& userId);

    // Called once after the first scene has loaded.
    static void AfterFirstSceneLoaded();
    // The privacy values for a tracking-consent status (4: authorised).
    static void PrepareSettings(int consentStatus);

    // Where the mediation SDK's paid impressions go (the event trackers' revenue sender sets it).
    static inline std::function<void(const std::string& adUnitId, const rut::AdInfo& adInfo)>
        AdRevenueHandler;

    // Back to a new run's state (tests).
    static void Reset();

private:
    static void StartUp();
    static void OnMediationInitialized();
    static void ContinueOnMainThread();
    static void SendRevenue(const std::string& adUnitId, const rut::AdInfo& adInfo);
    static rut::Routine DelayedStart(float delay);
};

}  // namespace Pelicorn
