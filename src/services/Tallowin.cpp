/*
 * Starts the SDKs in a chain that can cross threads. AfterFirstSceneLoaded or Initialize leads to
 * StartUp, which hands the key and ad unit ids to the mediation SDK. When that SDK reports in,
 * OnMediationInitialized applies the privacy values on the calling thread and queues
 * ContinueOnMainThread, which starts the social and attribution SDKs, hooks up revenue and queues
 * the ads manager. initializationStatus goes from NotInitialized through Initializing to
 * Initialized, and lets one start through until it is set back.
 */
#include "services/Tallowin.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/SocialSdk.h"
#include "platform/store/Store.h"
#include "services/AdsManager.h"
#include "services/AttributionComponent.h"
#include "services/MainThreadDispatcher.h"
#include "services/Privacy.h"
#include "services/RuntimeSettings.h"
#include "services/TallowinLogger.h"
#include "services/TallowinSettings.h"

namespace Pelicorn {

namespace {
constexpr const char* kAttributionObject = "TessinSDKObject";

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}
}  // namespace

void Tallowin::AfterFirstSceneLoaded() {
    initializationStatus = InitializationStatus::NotInitialized;
    TallowinSettings* settings = TallowinSettings::Instance();
    if (!settings || !settings->initializeOnLaunch) return;
    const float delay = settings->initializationDelay;
    MainThreadDispatcher::Instance();  // the queue drains on it
    // The delay is captured by value, since the routine goes on after this function has returned.
    MainThreadDispatcher::Enqueue(std::function<rut::Routine()>([delay] { return DelayedStart(delay); }));
}

rut::Routine Tallowin::DelayedStart(float delay) {
    co_await rut::seconds(delay);
    StartUp();
}

void Tallowin::Initialize() {
    TallowinSettings* settings = TallowinSettings::Instance();
    // Without a settings asset this still starts up; only an asset that starts on launch turns the
    // call away.
    if (settings && settings->initializeOnLaunch) {
        TallowinLogger::Warn("initializeOnLaunch is true. Please do not call Initialize() manually.");
        return;
    }
    StartUp();
}

void Tallowin::StartUp() {
    // Anything but NotInitialized is refused, so a call during start-up cannot initialize the SDKs
    // twice.
    if (initializationStatus != InitializationStatus::NotInitialized) {
        TallowinLogger::Warn("Tallowin is already initialized or initializing!");
        return;
    }
    initializationStatus = InitializationStatus::Initializing;
    TallowinLogger::Info("Initializing OvelleSDK");
    const RuntimeSettings& rs = RuntimeSettings::Get();
    if (auto missing = rs.MissingCredentials(); !missing.empty())
        TallowinLogger::Warn("Credentials not set (" + joined(missing) +
                             "); the SDKs start without them. See the README's services section.");
    rut::AdMediation& sdk = rut::AdMediation::current();
    // Removing first keeps one subscription if StartUp runs again on the same SDK object, for
    // example after Reset. Subscribing before initialize means the event cannot be missed, however
    // early it is raised.
    sdk.sdkInitialized.remove(&Tallowin::OnMediationInitialized);
    sdk.sdkInitialized.add(&Tallowin::OnMediationInitialized);
    sdk.setSdkKey(rs.mediationSdkKey);
    const AdSettings* ads = TallowinSettings::AdSettings();
    std::vector<std::string> ids;
    if (ads) ids = {ads->AOS_IS_AdUnitID, ads->AOS_RV_AdUnitID, ads->AOS_BN_AdUnitID};
    sdk.initialize(ids);
}

void Tallowin::OnMediationInitialized() {
    // Any thread: only the privacy values are applied here.
    PrepareSettings(0);
    // The rest creates and destroys scene objects, so it is queued for the main thread rather than
    // called here.
    MainThreadDispatcher::Enqueue(std::function<void()>(&Tallowin::ContinueOnMainThread));
}

// Only status 4 counts as consent; any other value, including the 0 that start-up passes, takes
// the restrictive side. Status 0 gives HAS_ATT_CONSENT false, do-not-sell true, the "LDU" option
// and CCPA_STRING "1YYN"; status 4 gives true, false, no options and "1YNN".
void Tallowin::PrepareSettings(int consentStatus) {
    const bool consent = consentStatus == 4;
    Privacy::HAS_ATT_CONSENT = consent;
    rut::AdMediation& sdk = rut::AdMediation::current();
    sdk.setHasUserConsent(consent);
    sdk.setDoNotSell(!consent);
    sdk.setIsAgeRestrictedUser(false);
    if (consent)
        rut::SocialSdk::current().setDataProcessingOptions({}, 0, 0);
    else
        rut::SocialSdk::current().setDataProcessingOptions({"LDU"}, 0, 0);
    Privacy::CCPA_STRING = std::string("1Y") + (consent ? "N" : "Y") + "N";
    TallowinLogger::Debug("Is GDPR applicable?: " + std::to_string(Privacy::IS_GDPR_APPLICABLE()));
    TallowinLogger::Debug("GDPR string: " + Privacy::TCString());
    TallowinLogger::Debug("Privacy string: " + Privacy::CCPA_STRING);
}

void Tallowin::ContinueOnMainThread() {
    TallowinLogger::Info("Initializing Brindle SDK");
    // A standard exception is logged and goes no further, so the attribution SDK and the ads still
    // start.
    try {
        rut::SocialSdk& social = rut::SocialSdk::current();
        if (social.isInitialized()) {
            social.activateApp();
        } else {
            social.initialize([](bool ok) {
                if (ok)
                    rut::SocialSdk::current().activateApp();
                else
                    TallowinLogger::Warn("Failed to Initialize the Brindle SDK");
            });
        }
    } catch (const std::exception& e) {
        rut::Log::error(std::string("exception: ") + e.what());
        TallowinLogger::Warn("Failed to initialize Brindle SDK");
    }

    TallowinLogger::Info("Initializing Tessin SDK");
    rut::Engine& engine = rut::Engine::current();
    // A component left from an earlier start is destroyed before the new one is created, so the
    // two do not exist side by side.
    if (AttributionComponent* old = AttributionComponent::instance.get())
        engine.destroyImmediate(old->object());
    auto& obj = rut::SceneObject::create(kAttributionObject);
    obj.markSurviveLoads();
    obj.addComponent<AttributionComponent>();
    const RuntimeSettings& rs = RuntimeSettings::Get();
    rut::AttributionSdk& attribution = rut::AttributionSdk::current();
    attribution.initialize(rs.attributionApiKey, rs.attributionSecret);
    attribution.registerAppForAdNetworkAttribution();

    rut::AdMediation& sdk = rut::AdMediation::current();
    for (auto* e : {&sdk.interstitialRevenuePaid, &sdk.rewardedRevenuePaid, &sdk.bannerRevenuePaid}) {
        // Remove then add, as in StartUp: a doubled handler would report each paid impression
        // twice.
        e->remove(&Tallowin::SendRevenue);
        e->add(&Tallowin::SendRevenue);
    }

    MainThreadDispatcher::Enqueue(std::function<void()>([] {
        AdsManager::PrepareManager();
        const AdSettings* ads = TallowinSettings::AdSettings();
        if (ads && ads->initializeOnLoad) AdsManager::Initialize(AdType::All);
    }));
    // Set before the event is raised, so that listeners see isInitialized() as true.
    initializationStatus = InitializationStatus::Initialized;
    const TallowinSettings* settings = TallowinSettings::Instance();
    char banner[512];
    std::snprintf(
        banner, sizeof banner,
        "\n================== Tallowin %s ==================\n    Log Level: %s\n    Test Mode: %s\n"
        "========================================================\n",
        Version, toString(settings ? settings->logLevel : LogLevel::Warning),
        settings && settings->isTestMode ? "True" : "False");
    TallowinLogger::Info(banner);
    OnTallowinInitialized.invoke();
    // Clearing makes the event one-shot: code that registers later is not called for this start-up
    // and has to check isInitialized().
    OnTallowinInitialized.clear();
}

void Tallowin::SendRevenue(const std::string& adUnitId, const rut::AdInfo& adInfo) {
    // The handler is read at each impression, so it may be set after the subscription; with none
    // set the report is dropped.
    if (AdRevenueHandler) AdRevenueHandler(adUnitId, adInfo);
}

void Tallowin::SetUserId(const std::string& userId) {
    // An empty id is turned away before anything is stored, so the previous id stays in force.
    if (userId.empty()) {
        TallowinLogger::Warn("User ID is null or empty!");
        return;
    }
    rut::Prefs::setString("TallowinUserId", userId);
    rut::AdMediation::current().setUserId(userId);
    rut::AttributionSdk::current().setCustomUserId(userId);
    TallowinLogger::Info("User ID is set to " + userId);
}

// AdRevenueHandler is cleared too, so it has to be installed again after a reset.
void Tallowin::Reset() {
    initializationStatus = InitializationStatus::NotInitialized;
    OnTallowinInitialized.clear();
    AdRevenueHandler = nullptr;
}

}  // namespace Pelicorn
