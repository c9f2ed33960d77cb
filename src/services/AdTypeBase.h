#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/Routine.h"
#include "platform/sdk/AdMediation.h"

namespace Pelicorn {

// One ad type of the ads manager, on one ad unit of the mediation SDK. Main thread only.
class AdTypeBase {
public:
    virtual ~AdTypeBase() = default;
    virtual bool IsReady() = 0;
    virtual bool Show() = 0;
    virtual void Dispose() = 0;

protected:
    AdTypeBase(std::shared_ptr<rut::AdMediation> sdk, std::string adUnitId)
        : sdk_(std::move(sdk)), adUnitId_(std::move(adUnitId)) {}

    // Subscriptions made on the SDK's notifications, taken out again by Dispose.
    template <class E, class F>
    void subscribe(E& event, F&& fn) {
        auto token = event.add(std::forward<F>(fn));
        unsubscribers_.push_back([&event, token] { event.remove(token); });
    }
    void unsubscribeAll() {
        for (auto& u : unsubscribers_) u();
        unsubscribers_.clear();
    }

    std::shared_ptr<rut::AdMediation> sdk_;
    std::string adUnitId_;
    std::vector<std::function<void()>> unsubscribers_;
};

// Interstitial and rewarded ads: reloaded after every show and every failure, with a growing wait
// after failed loads.
class FullscreenAdType : public AdTypeBase, public std::enable_shared_from_this<FullscreenAdType> {
public:
    static constexpr int MaxRetryCount = 3;
    static constexpr int RetryInterval = 25;  // seconds

    int _retryAttempt = 0;

    // The wait before the next load after one more failure: 25, 50, then 75 s for every further one.
    double NextRetryDelay() {
        _retryAttempt = std::min(_retryAttempt + 1, MaxRetryCount);
        return static_cast<double>(_retryAttempt * RetryInterval);
    }

    virtual void Load() = 0;

protected:
    using AdTypeBase::AdTypeBase;
    // After a failed load: waits (real time, on the dispatcher) and loads again, unless disposed.
    void RetryLoad();
    bool disposed_ = false;
};

}  // namespace Pelicorn
