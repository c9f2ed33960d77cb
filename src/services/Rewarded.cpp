/*
 * Keeps one rewarded ad unit loaded, shows it on request and pays out its reward. Create
 * subscribes to the mediation SDK's events before it starts the first load, and from then on those
 * events drive the object. A failed load goes to RetryLoad, while an ad that was closed or could
 * not be displayed raises OnAfterShow and loads the next one. Dispose ends the cycle.
 */
#include "services/Rewarded.h"

#include "services/TallowinLogger.h"

namespace Pelicorn {

std::shared_ptr<Rewarded> Rewarded::Create(std::shared_ptr<rut::AdMediation> sdk, std::string adUnitId) {
    std::shared_ptr<Rewarded> ad(new Rewarded(std::move(sdk), std::move(adUnitId)));
    TallowinLogger::Info("Createing Rewarded Ad");
    // The handlers hold the ad weakly, so a subscription cannot keep it alive; once it is gone
    // they do nothing.
    std::weak_ptr<Rewarded> w = ad;
    const std::string unit = ad->adUnitId_;
    auto& s = *ad->sdk_;
    ad->subscribe(s.rewardedLoaded, [w, unit](const std::string& u, const rut::AdInfo&) {
        if (auto a = w.lock(); a && u == unit) a->_retryAttempt = 0;
    });
    ad->subscribe(s.rewardedLoadFailed, [w, unit](const std::string& u, const rut::AdError&) {
        if (auto a = w.lock(); a && u == unit) a->RetryLoad();
    });
    auto after = [w] {
        if (auto a = w.lock()) {
            OnAfterShow.invoke();
            a->Load();
        }
    };
    // Show has already raised OnBeforeShow, so a failed display must raise OnAfterShow too, or
    // listeners would miss the end.
    ad->subscribe(s.rewardedDisplayFailed,
                  [after, unit](const std::string& u, const rut::AdError&, const rut::AdInfo&) {
                      if (u == unit) after();
                  });
    ad->subscribe(s.rewardedDisplayed, [](const std::string&, const rut::AdInfo&) {});
    ad->subscribe(s.rewardedHidden, [after, unit](const std::string& u, const rut::AdInfo&) {
        if (u == unit) after();
    });
    ad->subscribe(s.rewardedReceivedReward,
                  [w, unit](const std::string& u, const rut::AdReward&, const rut::AdInfo&) {
                      auto a = w.lock();
                      if (!a || u != unit) return;
                      // Taken out before it runs: the callback may ask for the next ad at once.
                      auto reward = std::move(a->_onRewarded);
                      // A moved-from std::function may still hold something; clearing it is what
                      // stops a second reward event from paying twice.
                      a->_onRewarded = nullptr;
                      if (reward) reward();
                  });
    ad->Load();
    return ad;
}

void Rewarded::Load() {
    if (disposed_) return;
    if (!IsReady()) sdk_->loadRewarded(adUnitId_);
}

bool Rewarded::IsReady() { return sdk_->isRewardedReady(adUnitId_); }

// True means only that the show was requested; a display failure arrives as an event.
bool Rewarded::Show() {
    if (IsReady()) {
        OnBeforeShow.invoke();
        TallowinLogger::Info("Show Rewarded");
        sdk_->showRewarded(adUnitId_);
        return true;
    }
    TallowinLogger::Info("Rewarded ad is not loaded yet");
    Load();
    return false;
}

void Rewarded::Dispose() {
    TallowinLogger::Info("Disposing Rewarded Ad");
    unsubscribeAll();
    disposed_ = true;
}

}  // namespace Pelicorn
