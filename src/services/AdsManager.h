#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/scene/Routine.h"
#include "services/Banner.h"
#include "services/Interstitial.h"
#include "services/Rewarded.h"
#include "services/TallowinTypes.h"

namespace Pelicorn {

// The ads layer: creates the three ad types one after another with a pause between them, keeps
// the full-screen ads loaded, spaces interstitials, hands a reward to one waiting callback, and
// shows and hides the banner. Main thread only; the game reaches it through EAdManager.
class AdsManager {
public:
    static inline rut::Event<> OnInitialized;
    static inline rut::Event<> OnRewardedAdLoaded;
    static inline std::function<bool()> InitializePlayOnDelegate;
    static inline std::function<void()> DisposePlayOnDelegate;
    static inline std::function<void(void* mainCamera)> InitializeAdvertyDeletage;
    static inline std::function<void()> InitializeAPSDelegate;

    static void Initialize(AdType activeAdTypes = AdType::All);
    static void PrepareManager();
    static bool IsAdTypeActive(AdType adType);
    static bool IsInterstitialReady();
    static float GetTimeUntilNextInterstitial();
    static bool ShowInterstitial();
    static bool IsRewardedReady();
    static bool ShowRewarded(std::function<void()> rewardCallback);
    static bool IsBannerDisplayed();
    static bool IsBannerReady();
    static void ShowBanner();
    static void HideBanner();
    static void DisableAdType(AdType adType);

    // The initialisation routine (started by Initialize or PrepareManager on the dispatcher).
    static rut::Routine InitializeAdTypes();
    static bool CreateBanner();
    static bool CreateInterstitial();
    static bool CreateRewarded();

    // What exists, for the trace and tests.
    static Interstitial* interstitial() { return _interstitial.get(); }
    static Rewarded* rewarded() { return _rewarded.get(); }
    static Banner* banner() { return _banner.get(); }
    static bool initializeRequested() { return _isInitializeRequested; }
    static bool initialized() { return _initializedOnce; }

    // Back to the state of a new run (tests): ad objects disposed, hooks and events emptied.
    static void Reset();

private:
    static inline bool _isInitializeRequested = false;
    static inline AdType _activeAdTypes = AdType::All;
    static inline std::shared_ptr<Interstitial> _interstitial;
    static inline std::shared_ptr<Rewarded> _rewarded;
    static inline std::shared_ptr<Banner> _banner;
    static inline rut::Event<>::Token _rewardedLoadedRelay = 0;
    static inline bool _initializedOnce = false;
};

}  // namespace Pelicorn
