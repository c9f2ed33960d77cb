#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/EngineSetup.h"
#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/ConsentValues.h"
#include "platform/sdk/SandboxAdMediation.h"
#include "platform/sdk/SocialSdk.h"
#include "platform/store/Store.h"
#include "services/AdsManager.h"
#include "services/MainThreadDispatcher.h"
#include "services/NetworkHelper.h"
#include "services/RuntimeSettings.h"
#include "services/ServicesBootstrap.h"
#include "services/Tallowin.h"
#include "services/TallowinLogger.h"
#include "services/TallowinSettings.h"

// The services layer on the game's engine without scenes: a fresh settings asset at log level Debug, the
// sandbox stand-ins (every ad fills after 1 s and runs 5 s unless a test says otherwise), frames at 60 per
// second on the virtual clock.
class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        rut::Log::setEcho(false);
        store = rut::Store::openInMemory();
        rut::Prefs::bind(store.get());
        rut::Assets::setRoot(RUT_ASSETS_DIR);
        newEngine();
        settings = std::make_shared<Pelicorn::TallowinSettings>();
        settings->logLevel = Pelicorn::LogLevel::Debug;
        settings->adSettings.AOS_IS_AdUnitID = "inter-1";
        settings->adSettings.AOS_RV_AdUnitID = "reward-1";
        settings->adSettings.AOS_BN_AdUnitID = "banner-1";
        Pelicorn::TallowinSettings::SetInstance(settings);
        Pelicorn::AdsManager::Reset();
        Pelicorn::Tallowin::Reset();
        Pelicorn::MainThreadDispatcher::Clear();
        Pelicorn::RuntimeSettings::Set({});
        Pelicorn::NetworkHelper::Defaults() = rut::HttpRequest{};
        rut::AnalyticsSdk::setDataDir("");
        rut::AnalyticsSdk::reset();
        rut::AnalyticsSdk::initialize();
        useSandbox({});
        social = std::make_shared<rut::SandboxSocialSdk>();
        rut::SocialSdk::setCurrent(social);
        attribution = std::make_shared<rut::FileAttributionSdk>();
        rut::AttributionSdk::setCurrent(attribution);
        rut::ConsentValues::setCurrent(std::make_shared<rut::FileConsentValues>());
        logId = rut::Log::addListener([this](const rut::LogLine& l) { log.push_back(l); });
    }
    void TearDown() override {
        rut::Log::removeListener(logId);
        Pelicorn::AdsManager::Reset();
        Pelicorn::Tallowin::Reset();
        Pelicorn::MainThreadDispatcher::Clear();
        engine.reset();
        Pelicorn::TallowinSettings::SetInstance(nullptr);
        Pelicorn::RuntimeSettings::Set({});
        rut::Prefs::bind(nullptr);
        rut::Log::setEcho(true);
    }

    // The game's engine without scenes; the fixture's own system runs the sandbox it is given.
    void newEngine() {
        sdkSystem = nullptr;
        engine.reset();
        std::string why;
        engine = makeGameEngine({.buildList = "", .store = store.get()}, why);
        ASSERT_TRUE(engine) << why;
    }
    void useSandbox(const rut::AdSandbox& s) {
        ads = std::make_shared<rut::SandboxAdMediation>(s);
        ads->setAutoClose(true);
        rut::AdMediation::setCurrent(ads);
        if (!sdkSystem) sdkSystem = &engine->addSystem<ForwardingSystem>(this);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(1.0 / 60.0);
    }
    // Adding 0.5 rounds to the nearest frame: 1.4 s gives 84 frames even if the product lands just
    // below 84.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    double now() const { return engine->time().realtime; }
    // Frames until `done` holds, at most `limit` seconds of game time; false if it never did.
    template <class F>
    bool runUntil(F done, double limit = 60) {
        // `done` is asked before each frame and once more at the end, so it must be cheap to
        // repeat and stay true once it holds. A limit of 5 allows 300 frames, with no real sleep
        // between them.
        for (int i = 0; i < static_cast<int>(limit * 60) && !done(); ++i) engine->frame(1.0 / 60.0);
        return done();
    }
    // Frames until `done` holds, sleeping between frames so a worker can answer.
    template <class F>
    bool waitFor(F done, int maxFrames = 3000) {
        // The default of 3000 frames at 5 ms or more each waits at least 15 s of real time, while
        // the game clock moves 50 s.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine->frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // Starts the services the way a launch does, and runs until they are up.
    void startServices() {
        Pelicorn::Tallowin::AfterFirstSceneLoaded();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(runUntil([] { return Pelicorn::AdsManager::initialized(); }, 30));
    }

    // Needs the whole line to match, prefix included; loggedContaining takes a part of it.
    bool logged(const std::string& text) const {
        for (auto& l : log)
            if (l.text == text) return true;
        return false;
    }
    bool loggedContaining(const std::string& text) const {
        for (auto& l : log)
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (auto& l : log) n += l.text == text;
        return n;
    }
    // Index of the first line equal to `text` at or after `from`, or -1.
    int indexOf(const std::string& text, size_t from = 0) const {
        // Callers pass the last hit plus one to check that lines come in order.
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].text == text) return static_cast<int>(i);
        return -1;
    }

    // Drives the ad sandbox from the engine's frame, after the routines. It goes through the
    // fixture rather than holding the sandbox itself, so useSandbox can replace that at will.
    struct ForwardingSystem : rut::EngineSystem {
        explicit ForwardingSystem(ServicesFixture* f) : f_(f) {}
        void afterRoutines(float) override {
            if (f_->ads) f_->ads->update();
        }
        ServicesFixture* f_;
    };

    std::unique_ptr<rut::Store> store;
    std::unique_ptr<rut::Engine> engine;
    std::shared_ptr<Pelicorn::TallowinSettings> settings;
    std::shared_ptr<rut::SandboxAdMediation> ads;
    std::shared_ptr<rut::SandboxSocialSdk> social;
    std::shared_ptr<rut::FileAttributionSdk> attribution;
    // Not owned; non-null means the system has already been added to the engine.
    ForwardingSystem* sdkSystem = nullptr;
    std::vector<rut::LogLine> log;
    int logId = 0;
};
