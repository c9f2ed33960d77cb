#include "services/EAdManager.h"

#include "platform/core/Log.h"
#include "services/Analytics.h"

// The ads manager comes with the services layer; until it exists, no ad is ever ready, so a
// rewarded request gives no reward, as the contract allows when nothing is loaded.
void EAdManager::ShowRw(std::function<void(bool)> onComplete, const std::string& when) {
    (void)onComplete;
    rut::Log::diagnostic("EAdManager: no rewarded ad ready for '" + when + "'");
    Analytics::RwClicked(when);
}

void EAdManager::ShowInter() {
    rut::Log::diagnostic("EAdManager: no interstitial ready");
    Analytics::InterShown();
}

void EAdManager::ShowBanner() {
    Analytics::BannerShown();
}

void EAdManager::HideBanner() {}
