#pragma once
#include "services/AdTypeBase.h"

namespace Pelicorn {

// The interstitial: at most one every `interstitialInterval` seconds of real time, counted from
// the last one hidden (and, with resetTimerOnRewarded, from the last rewarded ad).
class Interstitial : public FullscreenAdType {
public:
    static inline rut::Event<> OnBeforeShow;
    static inline rut::Event<> OnAfterShow;

    float _lastInterstitialTimestamp = 0;

    // Subscribes to the SDK and starts the first load.
    static std::shared_ptr<Interstitial> Create(std::shared_ptr<rut::AdMediation> sdk, std::string adUnitId);

    bool IsReady() override;
    bool Show() override;
    void Dispose() override;
    void Load() override;
    void ResetTimer();
    // Seconds since the application started, on the real-time clock.
    static float Now();

private:
    using FullscreenAdType::FullscreenAdType;
};

}  // namespace Pelicorn
