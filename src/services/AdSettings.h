#pragma once
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"
#include "platform/sdk/AdMediation.h"
#include "services/TallowinTypes.h"

namespace Pelicorn {

// The ad configuration of the settings asset. The ad unit ids may be replaced at run time by the
// publisher's settings service (GetAppSettings); the asset's values are the backup.
struct AdSettings {
    RUT_RECORD(AdSettings)

    bool initializeOnLoad = true;
    bool showBannerOnLoad = true;
    AdInitializationOrder adInitializationOrder = AdInitializationOrder::Banner_Inter_Reward;
    float adInitializationDelay = 1;
    float interstitialInterval = 30;
    bool resetTimerOnRewarded = true;
    rut::BannerPosition bannerPosition = rut::BannerPosition::BottomCenter;
    std::string AOS_IS_AdUnitID, AOS_RV_AdUnitID, AOS_BN_AdUnitID;
    std::string AOS_APS_AppID, AOS_APS_IS_SlotID, AOS_APS_RV_SlotID, AOS_APS_BN_SlotID;
    std::string AOS_PlayOnApiKey;
    std::string AOS_AdvertyApiKey;
    std::string iOS_IS_AdUnitID, iOS_RV_AdUnitID, iOS_BN_AdUnitID, iOS_APS_AppID, iOS_APS_IS_SlotID,
        iOS_APS_RV_SlotID, iOS_APS_BN_SlotID, iOS_PlayOnApiKey, iOS_storeID, iOS_AdvertyApiKey;
    bool showPlayOnAfterInterstitial = true;
    int32_t playOnInterstitialCount = 2;
    bool initializeAdvertyAtStart = true;

    // This build reads the Android fields.
    const std::string& interstitialAdUnitId() const { return AOS_IS_AdUnitID; }
    const std::string& rewardedAdUnitId() const { return AOS_RV_AdUnitID; }
    const std::string& bannerAdUnitId() const { return AOS_BN_AdUnitID; }
    const std::string& playOnAPIKey() const { return AOS_PlayOnApiKey; }
    const std::string& advertyApiKey() const { return AOS_AdvertyApiKey; }
    const std::string& apsAppId() const { return AOS_APS_AppID; }
    const std::string& apsInterstitialSlotId() const { return AOS_APS_IS_SlotID; }
    const std::string& apsRewardedSlotId() const { return AOS_APS_RV_SlotID; }
    const std::string& apsBannerSlotId() const { return AOS_APS_BN_SlotID; }
    bool hasInterstitial() const { return !interstitialAdUnitId().empty(); }
    bool hasRewarded() const { return !rewardedAdUnitId().empty(); }
    bool hasBanner() const { return !bannerAdUnitId().empty(); }
    bool HasAPSKey() const { return !apsAppId().empty(); }
    bool HasAPSKey(AdType adType) const;

    // Copies the ten members of the service's answer ({"data": {...}}) into the fields of
    // `platform`; nothing for Amazon. A member missing from "data" empties its field. False with
    // `error` when the text is not JSON of that shape; then nothing changes.
    bool ApplyAppSettings(Platform platform, const std::string& body, std::string& error);

    // The remote fetch: GET {settings host}/appInfo/mobileClient?platform=..&bundleId=.. and copy
    // the answer. It never fails outward: any fault is logged and the stored ids stay (the backup).
    // Await it from a routine on the main thread; the request runs on a worker meanwhile.
    rut::Routine GetAppSettings(Platform platform, std::string bundleId,
                                rut::CancellationToken cancellationToken);
};

}  // namespace Pelicorn
