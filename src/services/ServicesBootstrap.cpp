/*
 * Wires the services layer into the app. Configure loads the settings, installs the sandbox and
 * file-backed SDKs as the current ones and resets the layer's shared state, so it must run before
 * AfterFirstScene, whose start-up uses those SDKs. RegisterTypes only fills the type registry.
 */
#include "services/ServicesBootstrap.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/data/Reflect.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/ConsentValues.h"
#include "platform/sdk/SandboxAdMediation.h"
#include "platform/sdk/SocialSdk.h"
#include "services/AdRevenueSender.h"
#include "services/AdsManager.h"
#include "services/AttributionComponent.h"
#include "services/CPButton.h"
#include "services/EventTracker.h"
#include "services/MainThreadDispatcher.h"
#include "services/RuntimeSettings.h"
#include "services/Tallowin.h"

namespace Pelicorn {

std::shared_ptr<rut::SandboxAdMediation> ServicesBootstrap::Configure(const std::string& dataDir,
                                                                      bool headless) {
    RuntimeSettings::Set(RuntimeSettings::Load(dataDir));
    std::string note;
    const std::string sandboxFile = (std::filesystem::path(dataDir) / "ads_sandbox.json").string();
    rut::AdSandbox sandbox = rut::AdSandbox::load(sandboxFile, note);
    // The log level hangs on the word "malformed" in the loader's note, so a change to that
    // wording would turn the warning into a diagnostic line.
    const bool malformed = note.find("malformed") != std::string::npos;
    rut::Log::write(malformed ? rut::LogLevel::Warning : rut::LogLevel::Diagnostic, note);
    auto ads = std::make_shared<rut::SandboxAdMediation>(sandbox);
    ads->setAutoClose(headless);
    rut::AdMediation::setCurrent(ads);
    rut::SocialSdk::setCurrent(std::make_shared<rut::SandboxSocialSdk>());
    rut::AttributionSdk::setCurrent(std::make_shared<rut::FileAttributionSdk>(dataDir));
    rut::ConsentValues::setCurrent(std::make_shared<rut::FileConsentValues>(dataDir));
    AdsManager::Reset();
    Tallowin::Reset();
    MainThreadDispatcher::Clear();
    // Paid impressions reach the attribution SDK, counted from 0 in every run.
    AdRevenueSender::Reset();
    // Must follow Tallowin::Reset, which clears the AdRevenueHandler that the revenue sender sets.
    AdRevenueSender::Install();
    EventTracker::Reset();
    return ads;
}

void ServicesBootstrap::AfterFirstScene() {
    // This only queues a delayed start, so EventTracker normally initializes before the SDKs do.
    Tallowin::AfterFirstSceneLoaded();
    EventTracker::Initialize();
}

void ServicesBootstrap::RegisterTypes() {
    auto& r = rut::TypeRegistry::instance();
    r.add<MainThreadDispatcher>();
    r.add<AttributionComponent>();
    r.add<CPButton>();
}

}  // namespace Pelicorn
