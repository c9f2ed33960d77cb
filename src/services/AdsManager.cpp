/*
 * Creates the banner, interstitial and rewarded ads one after another and passes the game's calls
 * on to them. Initialize records the request and starts the work at once if the mediation SDK is
 * ready; otherwise PrepareManager starts it later. The routine fetches the ad ids first, then
 * creates the ads in the configured order with a pause after each. All state is static and shared,
 * so calls made before an ad exists or after it is disabled are logged and answered with a
 * default. Reset returns that state to its starting values.
 */
#include "services/AdsManager.h"

#include "platform/sdk/AdMediation.h"
#include "services/MainThreadDispatcher.h"
#include "services/RuntimeSettings.h"
#include "services/TallowinLogger.h"
#include "services/TallowinSettings.h"

namespace Pelicorn {

namespace {
// This and the two helpers below read the settings afresh on each call, so they see ids replaced
// by the fetch. Without settings the id is empty, which keeps the ad from being created.
std::string interstitialId() {
    const AdSettings* s = TallowinSettings::AdSettings();
    return s ? s->interstitialAdUnitId() : "";
}
std::string rewardedId() {
    const AdSettings* s = TallowinSettings::AdSettings();
    return s ? s->rewardedAdUnitId() : "";
}
std::string bannerId() {
    const AdSettings* s = TallowinSettings::AdSettings();
    return s ? s->bannerAdUnitId() : "";
}
// True only when all of `bits` are in `set`: a set of Banner and Rewarded has Banner but does not
// have All.
bool has(AdType set, AdType bits) { return (set & bits) == bits; }
}  // namespace

// Only the first call counts until Reset: a later one is refused with a warning, and its ad types
// are ignored.
void AdsManager::Initialize(AdType activeAdTypes) {
    if (_isInitializeRequested) {
        TallowinLogger::Warn("AdsManager is already initializing or initialized!");
        return;
    }
    // Recorded before the SDK is checked, because PrepareManager starts the work only if it finds
    // this flag set.
    _isInitializeRequested = true;
    _activeAdTypes = activeAdTypes;
    if (!rut::AdMediation::current().isInitialized()) {
        TallowinLogger::Info("AdsManager will be initialized after OvelleSdk is initialized..");
        return;
    }
    TallowinLogger::Info("Initializing AdsManager..");
    MainThreadDispatcher::Instance().startRoutine(InitializeAdTypes());
}

// Starts the work that Initialize put off. With no request made yet it only logs, and a later
// Initialize starts the routine itself once the SDK is ready.
void AdsManager::PrepareManager() {
    TallowinLogger::Info("Preparing Ads Manager");
    if (_isInitializeRequested) MainThreadDispatcher::Instance().startRoutine(InitializeAdTypes());
}

bool AdsManager::IsAdTypeActive(AdType adType) { return has(_activeAdTypes, adType); }

rut::Routine AdsManager::InitializeAdTypes() {
    // Without settings the routine ends but the request stays recorded, so PrepareManager can
    // start it again; another Initialize would only warn.
    AdSettings* settings = TallowinSettings::AdSettings();
    if (!settings) {
        TallowinLogger::Info(
            "Ads Manager is not prepared. It will continue initialization after settings are loaded.");
        co_return;
    }
    // Not a device: the Android platform, as in the editor.
    const Platform platform = Platform::Android;
    // This must come before the ads are created, as each takes its unit id at creation. A failed
    // fetch does not stop the routine, which goes on with the stored ids.
    co_await settings->GetAppSettings(platform, RuntimeSettings::Get().appId, rut::CancellationToken{});
    // Tested after the fetch, which may have set or emptied the app id.
    if (!settings->AOS_APS_AppID.empty() && InitializeAPSDelegate) InitializeAPSDelegate();
    const double delay = settings->adInitializationDelay;

    struct Creator {
        bool (*fn)();
        const char* name;
    };
    const Creator creators[] = {{&CreateBanner, "CreateBanner"},
                                {&CreateInterstitial, "CreateInterstitial"},
                                {&CreateRewarded, "CreateRewarded"}};
    const auto order = static_cast<unsigned>(settings->adInitializationOrder);
    // The order packs three codes of three bits each, the first ad in the highest. For example, 84
    // is 1, 2, 4 in octal digits: halving gives indexes 0, 1 and 2, so banner, interstitial,
    // rewarded. Codes 6 and 7 give 3, which is past the table and skipped.
    const unsigned codes[] = {(order >> 6) & 7u, (order >> 3) & 7u, order & 7u};
    const char* labels[] = {"First Ad type: ", "Second Ad Type: ", "Third Ad Type: "};
    for (int i = 0; i < 3; ++i) {
        const unsigned index = codes[i] / 2;
        if (index >= std::size(creators)) continue;  // not an ad type code
        const Creator& c = creators[index];
        // The pause follows only an ad that was really created. With a delay of 1 and no banner
        // id, the banner costs no time and the other two wait one second each.
        if (c.fn()) {
            TallowinLogger::Info(std::string(labels[i]) + c.name);
            co_await rut::realSeconds(delay);
        }
    }
    if (InitializePlayOnDelegate && InitializePlayOnDelegate()) {
        TallowinLogger::Info("Creating PlayOn");
        co_await rut::realSeconds(delay);
    }
    if (settings->initializeAdvertyAtStart) {
        if (InitializeAdvertyDeletage) InitializeAdvertyDeletage(nullptr);
        TallowinLogger::Info("Creating Adverty");
    }
    _initializedOnce = true;
    // Listeners are dropped after the call, so a second run of the routine does not notify them
    // again.
    OnInitialized.invoke();
    OnInitialized.clear();
}

// True only when a new banner was made; an existing one is kept. A type that is not active or has
// no unit id is skipped. The other two creators follow the same rules.
bool AdsManager::CreateBanner() {
    if (_banner) {
        TallowinLogger::Warn("Banner is already initialized!");
        return false;
    }
    if (IsAdTypeActive(AdType::Banner) && !bannerId().empty()) {
        _banner = Banner::Create(rut::AdMediation::currentShared(), bannerId());
        return true;
    }
    TallowinLogger::Info("Skipping banner initialization");
    return false;
}

bool AdsManager::CreateInterstitial() {
    if (_interstitial) {
        TallowinLogger::Warn("Interstitial is already initialized!!");
        return false;
    }
    if (IsAdTypeActive(AdType::Interstitial) && !interstitialId().empty()) {
        _interstitial = Interstitial::Create(rut::AdMediation::currentShared(), interstitialId());
        return true;
    }
    TallowinLogger::Info("Skipping intersitial initialization");
    return false;
}

bool AdsManager::CreateRewarded() {
    if (_rewarded) {
        TallowinLogger::Warn("Rewarded is already initialized!");
        return false;
    }
    if (IsAdTypeActive(AdType::Rewarded) && !rewardedId().empty()) {
        _rewarded = Rewarded::Create(rut::AdMediation::currentShared(), rewardedId());
        // Passes the SDK's loaded notice on to the manager's own event. The token is kept so that
        // DisableAdType can remove the relay; left in place, it would double the notices after the
        // ad is created again.
        _rewardedLoadedRelay = rut::AdMediation::current().rewardedLoaded.add(
            [](const std::string&, const rut::AdInfo&) { OnRewardedAdLoaded.invoke(); });
        return true;
    }
    TallowinLogger::Info("Skipping rewarded initialization");
    return false;
}

bool AdsManager::IsInterstitialReady() {
    if (!_interstitial) {
        TallowinLogger::Info(
            "IsInterstitialReady is called but interstitial ad is not created or has been destroyed - AD "
            "UNIT ID: " +
            interstitialId());
        return false;
    }
    return _interstitial->IsReady();
}

float AdsManager::GetTimeUntilNextInterstitial() {
    if (!_interstitial) {
        TallowinLogger::Info(
            "GetTimeUntilNextInterstitial is called but interstitial ad is not created or has been destroyed "
            "- AD UNIT ID: " +
            interstitialId());
        return 0;
    }
    const AdSettings* s = TallowinSettings::AdSettings();
    // The result is not clamped: with the last timestamp at 100 and an interval of 30, it is 20 at
    // time 110 and -10 at time 140. Zero or less means the interval has passed.
    return _interstitial->_lastInterstitialTimestamp + (s ? s->interstitialInterval : 30.0f) -
           Interstitial::Now();
}

bool AdsManager::ShowInterstitial() {
    if (!_interstitial) {
        TallowinLogger::Info(
            "ShowInterstitial is called but interstitial ad is not created or has been destroyed - AD UNIT "
            "ID: " +
            interstitialId());
        return false;
    }
    return _interstitial->Show();
}

bool AdsManager::IsRewardedReady() {
    if (!_rewarded) {
        TallowinLogger::Info(
            "IsRewardedReady is called but rewarded ad is not created or has been destroyed - AD UNIT ID: " +
            rewardedId());
        return false;
    }
    return _rewarded->IsReady();
}

bool AdsManager::ShowRewarded(std::function<void()> rewardCallback) {
    if (!_rewarded) {
        TallowinLogger::Info(
            "ShowRewarded is called but rewarded ad is not created or has been destroyed! - AD UNIT ID: " +
            rewardedId());
        return false;
    }
    if (!rewardCallback) {
        TallowinLogger::Warn("Rewarding callback is not set properly!");
        return false;
    }
    // Stored before Show so that it is in place for whatever Show sets off. It replaces the
    // callback of an earlier call.
    _rewarded->_onRewarded = std::move(rewardCallback);
    return _rewarded->Show();
}

bool AdsManager::IsBannerDisplayed() {
    if (!_banner) {
        TallowinLogger::Info(
            "IsBannerDisplayed is called but banner ad is not created or has been destroyed - AD UNIT ID: " +
            bannerId());
        return false;
    }
    return _banner->IsDisplayed();
}

bool AdsManager::IsBannerReady() {
    if (!_banner) {
        TallowinLogger::Info(
            "IsBannerReady is called but banner ad is not created or has been destroyed - AD UNIT ID: " +
            bannerId());
        return false;
    }
    return _banner->IsReady();
}

void AdsManager::ShowBanner() {
    if (!_banner) {
        // With no banner to act on, the wish is kept in the settings instead of being lost;
        // HideBanner does the same with false.
        if (AdSettings* s = TallowinSettings::AdSettings()) s->showBannerOnLoad = true;
        TallowinLogger::Info(
            "ShowBanner is called but banner ad is not created or has been destroyed - AD UNIT ID: " +
            bannerId());
        return;
    }
    _banner->Show();
}

void AdsManager::HideBanner() {
    if (!_banner) {
        if (AdSettings* s = TallowinSettings::AdSettings()) s->showBannerOnLoad = false;
        TallowinLogger::Info(
            "HideBanner is called but banner ad is not created or has been destroyed - AD UNIT ID: " +
            bannerId());
        return;
    }
    _banner->Hide();
}

// Takes one type or several together. Types without a live ad are passed over, so repeating a call
// does no harm.
void AdsManager::DisableAdType(AdType adType) {
    if (has(adType, AdType::Banner) && _banner) {
        // Dispose comes before the pointer is dropped, since dropping it need not destroy an ad
        // that is shared elsewhere. Clearing the active bit then keeps CreateBanner from making a
        // new one.
        _banner->Dispose();
        _banner.reset();
        _activeAdTypes = _activeAdTypes & ~AdType::Banner;
    }
    if (has(adType, AdType::Rewarded) && _rewarded) {
        _rewarded->Dispose();
        _rewarded.reset();
        _activeAdTypes = _activeAdTypes & ~AdType::Rewarded;
        rut::AdMediation::current().rewardedLoaded.remove(_rewardedLoadedRelay);
    }
    if (has(adType, AdType::Interstitial) && _interstitial) {
        _interstitial->Dispose();
        _interstitial.reset();
        _activeAdTypes = _activeAdTypes & ~AdType::Interstitial;
    }
}

void AdsManager::Reset() {
    // This must run first: it clears the active bits of the ads it removes, and the line that sets
    // All below puts them back.
    DisableAdType(AdType::All);
    _isInitializeRequested = false;
    _activeAdTypes = AdType::All;
    _initializedOnce = false;
    OnInitialized.clear();
    OnRewardedAdLoaded.clear();
    InitializePlayOnDelegate = nullptr;
    DisposePlayOnDelegate = nullptr;
    InitializeAdvertyDeletage = nullptr;
    InitializeAPSDelegate = nullptr;
    // These events belong to the ad classes and not to one ad, so disposing of the ads above does
    // not empty them.
    Interstitial::OnBeforeShow.clear();
    Interstitial::OnAfterShow.clear();
    Rewarded::OnBeforeShow.clear();
    Rewarded::OnAfterShow.clear();
}

}  // namespace Pelicorn
