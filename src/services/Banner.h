#pragma once
#include "services/AdTypeBase.h"

namespace Pelicorn {

// The banner view: created once, shown and hidden any number of times, re-created at once when
// it fails to load.
class Banner : public AdTypeBase {
public:
    bool _isBannerDisplayed = false;
    bool _isBannerCreated = false;

    static std::shared_ptr<Banner> Create(std::shared_ptr<rut::AdMediation> sdk, std::string adUnitId);

    bool IsReady() override { return true; }
    bool Show() override;
    void Hide();
    bool IsDisplayed() const { return _isBannerDisplayed; }
    void Dispose() override;

private:
    using AdTypeBase::AdTypeBase;
    void CreateMediationBanner();
};

}  // namespace Pelicorn
