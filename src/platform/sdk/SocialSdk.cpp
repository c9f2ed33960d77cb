#include "platform/sdk/SocialSdk.h"

#include "platform/core/Log.h"

namespace rut {

namespace {
std::shared_ptr<SocialSdk>& socialSlot() {
    static std::shared_ptr<SocialSdk> s;
    return s;
}
}  // namespace

SocialSdk& SocialSdk::current() {
    if (!socialSlot()) socialSlot() = std::make_shared<SandboxSocialSdk>();
    return *socialSlot();
}

void SocialSdk::setCurrent(std::shared_ptr<SocialSdk> sdk) { socialSlot() = std::move(sdk); }

void SandboxSocialSdk::initialize(std::function<void(bool)> done) {
    // Stored before the callback, so isInitialized() already agrees with what `done` receives.
    initialized_ = !fail_;
    if (done) done(initialized_);
}

void SandboxSocialSdk::activateApp() {
    ++activations_;
    Log::diagnostic("social sandbox: app activated");
}

void SandboxSocialSdk::setDataProcessingOptions(const std::vector<std::string>& options, int country,
                                                int state) {
    options_ = options;
    country_ = country;
    state_ = state;
}

}  // namespace rut
