/*
 * Turns each ad impression handed over by Tallowin into an attribution record, then counts
 * rewarded and interstitial ones in static counters. Install() must run first to set the handler.
 */
#include "services/AdRevenueSender.h"

#include "platform/sdk/AttributionSdk.h"
#include "services/RuntimeSettings.h"
#include "services/Tallowin.h"

namespace Pelicorn {

void AdRevenueSender::Install() { Tallowin::AdRevenueHandler = &AdRevenueSender::SendAdData; }

void AdRevenueSender::SendAdData(const std::string&, const rut::AdInfo& adInfo) {
    rut::AdRevenueRecord record;
    record.adPlatform = RuntimeSettings::Get().attributionAdPlatform;
    record.currency = "USD";
    record.revenue = adInfo.revenue;
    record.adUnitId = adInfo.adUnitId;
    record.networkName = adInfo.networkName;
    record.placement = adInfo.placement;
    auto& sdk = rut::AttributionSdk::current();
    sdk.trackAdRevenue(record);
    if (adInfo.adFormat == "REWARDED") {
        ++RV_COUNT;
        // Exact matches, so each milestone is sent once per count: the fifth rewarded impression
        // sends "RV_5", the sixth nothing. Other formats report revenue but are not counted.
        if (RV_COUNT == 5 || RV_COUNT == 10) sdk.trackEvent("RV_" + std::to_string(RV_COUNT));
    } else if (adInfo.adFormat == "INTER") {
        ++IS_COUNT;
        if (IS_COUNT == 5 || IS_COUNT == 10) sdk.trackEvent("IS_" + std::to_string(IS_COUNT));
    }
}

}  // namespace Pelicorn
