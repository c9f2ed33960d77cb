#pragma once
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Event.h"

namespace rut {

// Where the mediation SDK places a banner.
enum class BannerPosition {
    TopLeft,
    TopCenter,
    TopRight,
    Centered,
    CenterLeft,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight
};
const char* bannerPositionName(BannerPosition p);
// The names, for data files.
std::span<const std::pair<BannerPosition, const char*>> enumNames(BannerPosition);
bool bannerPositionFromName(const std::string& name, BannerPosition& out);

// What the mediation SDK tells about one ad or impression. adFormat is "INTER", "REWARDED" or
// "BANNER".
struct AdInfo {
    std::string adUnitId;
    std::string adFormat;
    std::string networkName;
    std::string placement;
    double revenue = 0;
    std::string toString() const;
};

struct AdError {
    int code = 0;
    std::string codeName;  // e.g. "NoFill"
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

// The ad mediation SDK as the services layer uses it: initialise with a key, load and show
// full-screen ads by unit id, a banner view, consent flags, and notifications.
//
// Threads: every call is made on the main thread. sdkInitialized may be raised on any thread (a
// real SDK reports from its own); every other notification is raised on the main thread.
class AdMediation {
public:
    virtual ~AdMediation() = default;

    // The process's mediation SDK; a sandbox stand-in with default settings until one is set.
    static AdMediation& current();
    static void setCurrent(std::shared_ptr<AdMediation> sdk);
    static std::shared_ptr<AdMediation> currentShared();

    virtual bool isInitialized() const = 0;
    virtual void setSdkKey(const std::string& key) = 0;
    virtual void initialize(const std::vector<std::string>& adUnitIds) = 0;
    virtual void setHasUserConsent(bool consent) = 0;
    virtual void setDoNotSell(bool doNotSell) = 0;
    virtual void setIsAgeRestrictedUser(bool restricted) = 0;
    virtual void setUserId(const std::string& userId) = 0;

    virtual void loadInterstitial(const std::string& adUnitId) = 0;
    virtual bool isInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void showInterstitial(const std::string& adUnitId) = 0;
    virtual void loadRewarded(const std::string& adUnitId) = 0;
    virtual bool isRewardedReady(const std::string& adUnitId) const = 0;
    virtual void showRewarded(const std::string& adUnitId) = 0;

    // A banner view loads by itself once created.
    virtual void createBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void showBanner(const std::string& adUnitId) = 0;
    virtual void hideBanner(const std::string& adUnitId) = 0;
    virtual void destroyBanner(const std::string& adUnitId) = 0;

    using InfoEvent = Event<const std::string&, const AdInfo&>;
    using ErrorEvent = Event<const std::string&, const AdError&>;
    using DisplayErrorEvent = Event<const std::string&, const AdError&, const AdInfo&>;

    Event<> sdkInitialized;
    InfoEvent interstitialLoaded;
    ErrorEvent interstitialLoadFailed;
    InfoEvent interstitialDisplayed;
    DisplayErrorEvent interstitialDisplayFailed;
    InfoEvent interstitialHidden;
    InfoEvent rewardedLoaded;
    ErrorEvent rewardedLoadFailed;
    InfoEvent rewardedDisplayed;
    DisplayErrorEvent rewardedDisplayFailed;
    InfoEvent rewardedHidden;
    Event<const std::string&, const AdReward&, const AdInfo&> rewardedReceivedReward;
    InfoEvent bannerLoaded;
    ErrorEvent bannerLoadFailed;
    InfoEvent interstitialRevenuePaid;
    InfoEvent rewardedRevenuePaid;
    InfoEvent bannerRevenuePaid;
};

}  // namespace rut
