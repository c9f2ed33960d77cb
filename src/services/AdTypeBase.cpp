/*
 * Schedules a fullscreen ad's next load on the dispatcher. The waiting routine holds only a weak
 * pointer, so a pending retry neither keeps a dropped ad alive nor calls into it.
 */
#include "services/AdTypeBase.h"

#include "services/MainThreadDispatcher.h"

namespace Pelicorn {

namespace {
rut::Routine retryAfter(std::weak_ptr<FullscreenAdType> ad, double delay) {
    co_await rut::realSeconds(delay);
    if (auto a = ad.lock()) a->Load();
}
}  // namespace

void FullscreenAdType::RetryLoad() {
    const double delay = NextRetryDelay();
    std::weak_ptr<FullscreenAdType> self = weak_from_this();
    MainThreadDispatcher::Instance().startRoutine(retryAfter(self, delay));
}

}  // namespace Pelicorn
