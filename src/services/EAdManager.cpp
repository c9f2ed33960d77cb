/*
 * Passes ad requests to AdsManager and logs the show requests without looking at whether an ad
 * could be shown.
 */
#include "services/EAdManager.h"

#include "services/AdsManager.h"
#include "services/Analytics.h"

void EAdManager::ShowRw(std::function<void(bool)> onComplete, const std::string& when) {
    // Captured by copy, since the reward may come after this call has returned.
    Pelicorn::AdsManager::ShowRewarded([onComplete, when] {
        if (onComplete) onComplete(true);
        Analytics::RwGained(when);
    });
    Analytics::RwClicked(when);
}

void EAdManager::ShowInter() {
    Pelicorn::AdsManager::ShowInterstitial();
    Analytics::InterShown();
}

void EAdManager::ShowBanner() {
    Pelicorn::AdsManager::ShowBanner();
    Analytics::BannerShown();
}

void EAdManager::HideBanner() { Pelicorn::AdsManager::HideBanner(); }
