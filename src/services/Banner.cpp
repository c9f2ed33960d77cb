/*
 * Keeps one mediation banner going for an ad unit. Create subscribes to load failures before it
 * asks for the banner, and a failure for that unit asks again, with no delay or limit on attempts,
 * as long as the banner type is active. The two flags record what was asked of the SDK, not what
 * is on screen.
 */
#include "services/Banner.h"

#include "services/AdsManager.h"
#include "services/TallowinLogger.h"
#include "services/TallowinSettings.h"

namespace Pelicorn {

std::shared_ptr<Banner> Banner::Create(std::shared_ptr<rut::AdMediation> sdk, std::string adUnitId) {
    std::shared_ptr<Banner> ad(new Banner(std::move(sdk), std::move(adUnitId)));
    TallowinLogger::Info("Createing Banner Ad");
    // Held weakly, so the subscription does not keep the banner alive.
    std::weak_ptr<Banner> w = ad;
    const std::string unit = ad->adUnitId_;
    ad->subscribe(ad->sdk_->bannerLoadFailed, [w, unit](const std::string& u, const rut::AdError& e) {
        auto a = w.lock();
        if (!a || u != unit) return;
        TallowinLogger::Info("Banner ad failed to load with error code: " + e.codeName +
                             ", and message: " + e.message);
        a->CreateMediationBanner();
    });
    ad->CreateMediationBanner();
    return ad;
}

void Banner::CreateMediationBanner() {
    if (!AdsManager::IsAdTypeActive(AdType::Banner)) return;
    const AdSettings* settings = TallowinSettings::AdSettings();
    sdk_->createBanner(adUnitId_, settings ? settings->bannerPosition : rut::BannerPosition::BottomCenter);
    // Set before Show, which would otherwise call back into this method and recurse.
    _isBannerCreated = true;
    if (settings && settings->showBannerOnLoad) Show();
}

bool Banner::Show() {
    TallowinLogger::Info("Show Banner");
    if (!_isBannerCreated) {
        TallowinLogger::Info("Banner is not created yet");
        CreateMediationBanner();
    }
    sdk_->showBanner(adUnitId_);
    _isBannerDisplayed = true;
    return true;
}

void Banner::Hide() {
    TallowinLogger::Info("Hide Banner");
    sdk_->hideBanner(adUnitId_);
    _isBannerDisplayed = false;
}

void Banner::Dispose() {
    // Comes first so that a load failure during teardown cannot create the banner again.
    unsubscribeAll();
    TallowinLogger::Info("Disposing Banner Ad");
    Hide();
    sdk_->destroyBanner(adUnitId_);
}

}  // namespace Pelicorn
