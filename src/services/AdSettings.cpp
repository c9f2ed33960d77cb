/*
 * Binds the ad settings to their data keys and replaces the ad ids with those a settings service
 * sends. GetAppSettings builds the request, waits for the answer without blocking and hands the
 * body to ApplyAppSettings, which checks all of it before it writes a field. Every failure on the
 * way ends in one log step with the stored ids untouched. Code that needs the ids should read them
 * after the fetch has finished, as it may change or empty them.
 */
#include "services/AdSettings.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/data/JsonText.h"
#include "platform/data/Reflect.h"
#include "services/NetworkHelper.h"
#include "services/RuntimeSettings.h"
#include "services/TallowinLogger.h"
#include "services/UriHelper.h"

namespace Pelicorn {

namespace {
constexpr const char* kSettingsPath = "/appInfo/mobileClient";

// Ties one key of the service's answer to the field it fills on each platform. A null member
// pointer means the key has no field there: `storeId` has none for Android.
struct Member {
    const char* json;
    std::string AdSettings::*android;
    std::string AdSettings::*ios;  // null: not used there
};
const Member kMembers[] = {
    {"maxISAdUI", &AdSettings::AOS_IS_AdUnitID, &AdSettings::iOS_IS_AdUnitID},
    {"maxRVAdUI", &AdSettings::AOS_RV_AdUnitID, &AdSettings::iOS_RV_AdUnitID},
    {"maxBNAdUI", &AdSettings::AOS_BN_AdUnitID, &AdSettings::iOS_BN_AdUnitID},
    {"apsAppId", &AdSettings::AOS_APS_AppID, &AdSettings::iOS_APS_AppID},
    {"apsISId", &AdSettings::AOS_APS_IS_SlotID, &AdSettings::iOS_APS_IS_SlotID},
    {"apsRVId", &AdSettings::AOS_APS_RV_SlotID, &AdSettings::iOS_APS_RV_SlotID},
    {"apsBNId", &AdSettings::AOS_APS_BN_SlotID, &AdSettings::iOS_APS_BN_SlotID},
    {"playOnKey", &AdSettings::AOS_PlayOnApiKey, &AdSettings::iOS_PlayOnApiKey},
    {"storeId", nullptr, &AdSettings::iOS_storeID},
    {"advertyKey", &AdSettings::AOS_AdvertyApiKey, &AdSettings::iOS_AdvertyApiKey},
};
}  // namespace

// The quoted keys are separate from the member names, so renaming a member does not rename its
// key. They also differ from the service's keys, which stand in kMembers.
void AdSettings::reflect(rut::TypeBuilder<AdSettings>& t) {
    t.field("initializeOnLoad", &AdSettings::initializeOnLoad)
        .field("showBannerOnLoad", &AdSettings::showBannerOnLoad)
        .field("adInitializationOrder", &AdSettings::adInitializationOrder)
        .field("adInitializationDelay", &AdSettings::adInitializationDelay)
        .field("interstitialInterval", &AdSettings::interstitialInterval)
        .field("resetTimerOnRewarded", &AdSettings::resetTimerOnRewarded)
        .field("bannerPosition", &AdSettings::bannerPosition)
        .field("AOS_IS_AdUnitID", &AdSettings::AOS_IS_AdUnitID)
        .field("AOS_RV_AdUnitID", &AdSettings::AOS_RV_AdUnitID)
        .field("AOS_BN_AdUnitID", &AdSettings::AOS_BN_AdUnitID)
        .field("AOS_APS_AppID", &AdSettings::AOS_APS_AppID)
        .field("AOS_APS_IS_SlotID", &AdSettings::AOS_APS_IS_SlotID)
        .field("AOS_APS_RV_SlotID", &AdSettings::AOS_APS_RV_SlotID)
        .field("AOS_APS_BN_SlotID", &AdSettings::AOS_APS_BN_SlotID)
        .field("AOS_PlayOnApiKey", &AdSettings::AOS_PlayOnApiKey)
        .field("AOS_AdvertyApiKey", &AdSettings::AOS_AdvertyApiKey)
        .field("iOS_IS_AdUnitID", &AdSettings::iOS_IS_AdUnitID)
        .field("iOS_RV_AdUnitID", &AdSettings::iOS_RV_AdUnitID)
        .field("iOS_BN_AdUnitID", &AdSettings::iOS_BN_AdUnitID)
        .field("iOS_APS_AppID", &AdSettings::iOS_APS_AppID)
        .field("iOS_APS_IS_SlotID", &AdSettings::iOS_APS_IS_SlotID)
        .field("iOS_APS_RV_SlotID", &AdSettings::iOS_APS_RV_SlotID)
        .field("iOS_APS_BN_SlotID", &AdSettings::iOS_APS_BN_SlotID)
        .field("iOS_PlayOnApiKey", &AdSettings::iOS_PlayOnApiKey)
        .field("iOS_storeID", &AdSettings::iOS_storeID)
        .field("iOS_AdvertyApiKey", &AdSettings::iOS_AdvertyApiKey)
        .field("showPlayOnAfterInterstitial", &AdSettings::showPlayOnAfterInterstitial)
        .field("playOnInterstitialCount", &AdSettings::playOnInterstitialCount)
        .field("initializeAdvertyAtStart", &AdSettings::initializeAdvertyAtStart);
}

// An app id is needed first, then a slot id for the one type asked about. A combination of types
// matches no case and gives false.
bool AdSettings::HasAPSKey(AdType adType) const {
    if (!HasAPSKey()) return false;
    switch (adType) {
        case AdType::Interstitial:
            return !apsInterstitialSlotId().empty();
        case AdType::Rewarded:
            return !apsRewardedSlotId().empty();
        case AdType::Banner:
            return !apsBannerSlotId().empty();
        default:
            return false;
    }
}

bool AdSettings::ApplyAppSettings(Platform platform, const std::string& body, std::string& error) {
    nlohmann::json j;
    rut::JsonTextError je;
    if (!rut::parseJsonText(body, j, je)) {
        // The parser's reason quotes the text it last read: the answer's own words stay out.
        std::string reason = je.reason.substr(0, je.reason.find("; last read"));
        // A reason without that marker stays whole, since find then gives npos.
        error = "the answer is not JSON (at " + rut::Log::cut(je.jsonPath, 80) + ": " +
                rut::Log::cut(reason, 120) + ")";
        return false;
    }
    // The order of the tests matters: operator[] with a key throws on an array or a plain value,
    // and would insert a missing "data".
    if (!j.is_object() || !j.contains("data") || !j["data"].is_object()) {
        error = "the answer has no \"data\" object";
        return false;
    }
    const auto& data = j["data"];
    // Checked whole before anything is copied, so a bad answer changes nothing.
    for (auto& m : kMembers)
        if (auto it = data.find(m.json); it != data.end() && !it->is_string() && !it->is_null()) {
            error = std::string("the answer's $.data.") + m.json + " is not a string";
            return false;
        }
    // Amazon leaves only after the checks, so a malformed answer is still reported as an error for
    // it.
    if (platform == Platform::Amazon) return true;
    for (auto& m : kMembers) {
        // Every platform that gets here and is not Android takes the iOS fields.
        auto member = platform == Platform::Android ? m.android : m.ios;
        if (!member) continue;
        auto it = data.find(m.json);
        // A null empties the field just as a missing key does. For Android, {"data": {"maxISAdUI":
        // "a"}} sets AOS_IS_AdUnitID to "a" and empties the other eight Android ids, while the iOS
        // ids stay as they were.
        this->*member = it != data.end() && it->is_string() ? it->get<std::string>() : "";
    }
    return true;
}

// The platform, bundle id and token are taken by value so that they live in the coroutine across
// the wait. The object itself is not copied and must outlive the routine.
rut::Routine AdSettings::GetAppSettings(Platform platform, std::string bundleId,
                                        rut::CancellationToken cancellationToken) {
    const std::string name = toString(platform);
    std::string failure;
    const std::string base = RuntimeSettings::BaseUrl(RuntimeSettings::Get().settingsHost);
    if (base.empty()) {
        failure = "the settings service host is not set";
    } else {
        std::string uri = UriHelper::AddPath(UriHelper::CreateUri(base), kSettingsPath);
        uri = UriHelper::AddQuery(uri, "platform", toLower(name));
        uri = UriHelper::AddQuery(uri, "bundleId", bundleId);
        // The task stays in a local because both the wait and the response read after it depend on
        // it.
        auto task = NetworkHelper::GetAsync(uri, cancellationToken);
        // A named awaiter: GCC 12 mishandles a temporary holding captures inside co_await.
        auto answered = rut::until([task] { return task->done(); });
        co_await answered;
        const rut::HttpResponse& r = task->response();
        // Transport errors are tested before the status, which means something only once an answer
        // has arrived.
        if (r.error != rut::HttpError::None) {
            failure = r.message;
        } else if (!r.isSuccessStatus()) {
            const std::string text =
                "Failed to get app settings for " + name + ": " + rut::httpStatusName(r.status);
            TallowinLogger::Warn(text);
            failure = text;
        } else {
            TallowinLogger::Debug("App settings for " + name + " downloaded successfully.");
            std::string why;
            if (!ApplyAppSettings(platform, r.body, why)) failure = why;
        }
    }
    // All failures meet here, including an answer that was refused. The old ids are still whole,
    // because ApplyAppSettings writes nothing until its checks have passed.
    if (!failure.empty()) {
        TallowinLogger::Error("Failed to get app settings for " + name + ": " + failure);
        TallowinLogger::Warn("Using backup app settings for " + name + ".");
    }
}

}  // namespace Pelicorn
