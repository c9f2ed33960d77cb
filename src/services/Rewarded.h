#pragma once
#include <functional>

#include "services/AdTypeBase.h"

namespace Pelicorn {

// The rewarded ad: one pending reward callback, handed the reward at most once per show.
class Rewarded : public FullscreenAdType {
public:
    static inline rut::Event<> OnBeforeShow;
    static inline rut::Event<> OnAfterShow;

    std::function<void()> _onRewarded;

    static std::shared_ptr<Rewarded> Create(std::shared_ptr<rut::AdMediation> sdk, std::string adUnitId);

    bool IsReady() override;
    bool Show() override;
    void Dispose() override;
    void Load() override;

private:
    using FullscreenAdType::FullscreenAdType;
};

}  // namespace Pelicorn
