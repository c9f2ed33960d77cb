/*
 * Runs one interstitial ad unit on the mediation SDK's events. A load starts on creation and again
 * after each showing or failed display, and a failed load goes to the retry logic. Show needs both
 * a loaded ad and enough time since the timestamp, which the hidden event moves forward, not Show
 * itself.
 */
#include "services/Interstitial.h"

#include "platform/core/Format.h"
#include "platform/scene/Engine.h"
#include "services/AdsManager.h"
#include "services/TallowinLogger.h"
#include "services/TallowinSettings.h"

namespace Pelicorn {

float Interstitial::Now() { return static_cast<float>(rut::Time::realtimeSinceStartup()); }

std::shared_ptr<Interstitial> Interstitial::Create(std::shared_ptr<rut::AdMediation> sdk,
                                                   std::string adUnitId) {
    std::shared_ptr<Interstitial> ad(new Interstitial(std::move(sdk), std::move(adUnitId)));
    TallowinLogger::Info("Createing Interstitial Ad");
    // The handlers hold the ad weakly, so the SDK's events do not keep it alive, and they compare
    // the unit id because the events report which unit they concern.
    std::weak_ptr<Interstitial> w = ad;
    const std::string unit = ad->adUnitId_;
    auto& s = *ad->sdk_;
    ad->subscribe(s.interstitialLoaded, [w, unit](const std::string& u, const rut::AdInfo& info) {
        if (auto a = w.lock(); a && u == unit) {
            a->_retryAttempt = 0;
            TallowinLogger::Debug("Interstitial ad loaded");
            TallowinLogger::Debug(info.toString());
        }
    });
    ad->subscribe(s.interstitialLoadFailed, [w, unit](const std::string& u, const rut::AdError&) {
        if (auto a = w.lock(); a && u == unit) a->RetryLoad();
    });
    // The locked pointer keeps the ad alive while OnAfterShow listeners run. If one of them
    // disposes the ad, the Load that follows does nothing.
    auto after = [w] {
        if (auto a = w.lock()) {
            OnAfterShow.invoke();
            a->Load();
        }
    };
    ad->subscribe(s.interstitialDisplayFailed,
                  [after, unit](const std::string& u, const rut::AdError&, const rut::AdInfo&) {
                      if (u == unit) after();
                  });
    ad->subscribe(s.interstitialHidden, [after, unit](const std::string& u, const rut::AdInfo&) {
        if (u == unit) after();
    });
    // Bound to the hidden event but not to a failed display, so an ad that never appeared does not
    // start a new waiting interval.
    auto reset = [w] {
        if (auto a = w.lock()) a->ResetTimer();
    };
    ad->subscribe(s.interstitialHidden, [reset, unit](const std::string& u, const rut::AdInfo&) {
        if (u == unit) reset();
    });
    const AdSettings* settings = TallowinSettings::AdSettings();
    if (settings && settings->resetTimerOnRewarded) {
        ad->subscribe(s.rewardedHidden, [reset](const std::string&, const rut::AdInfo&) { reset(); });
        ad->subscribe(s.rewardedReceivedReward,
                      [reset](const std::string&, const rut::AdReward&, const rut::AdInfo&) { reset(); });
    }
    // No pre-bidding module exists in this build, so the plain load always runs.
    ad->Load();
    return ad;
}

// Does nothing when an ad is already loaded or the type is switched off, so callers may ask at any
// time.
void Interstitial::Load() {
    if (disposed_) return;
    if (AdsManager::IsAdTypeActive(AdType::Interstitial) && !IsReady()) sdk_->loadInterstitial(adUnitId_);
}

bool Interstitial::IsReady() { return sdk_->isInterstitialReady(adUnitId_); }

// True means the SDK was asked to show the ad; the display can still fail later. With no ad loaded
// it starts a load and returns false.
bool Interstitial::Show() {
    if (!IsReady()) {
        TallowinLogger::Info("Interstitial ad is not loaded yet");
        Load();
        return false;
    }
    const AdSettings* settings = TallowinSettings::AdSettings();
    const float interval = settings ? settings->interstitialInterval : 30.0f;
    const float now = Now();
    // With the timestamp at 100 and an interval of 30, a call at 112 is refused with 18 seconds
    // left, and one at 130 passes. The timestamp starts at 0, so the first ad also waits out one
    // interval from application start.
    if (now >= _lastInterstitialTimestamp + interval) {
        OnBeforeShow.invoke();
        TallowinLogger::Info("Show Interstitial");
        sdk_->showInterstitial(adUnitId_);
        return true;
    }
    TallowinLogger::Info("You are trying to show interstitial ad too frequently.\nPlease wait " +
                         rut::shortFloat(_lastInterstitialTimestamp + interval - now) +
                         " seconds before showing another Interstitial");
    return false;
}

void Interstitial::ResetTimer() { _lastInterstitialTimestamp = Now(); }

// Dropping the subscriptions stops further events; the flag makes a Load that still comes later
// return at once.
void Interstitial::Dispose() {
    TallowinLogger::Info("Disposing Interstitial Ad");
    unsubscribeAll();
    disposed_ = true;
}

}  // namespace Pelicorn
