/*
 * Drives the ad manager through start-up, showing, retrying and disposal against an ad sandbox,
 * and checks the log lines, request times and analytics events that result. Settings and sandbox
 * are changed before startServices, because the ad types are created from them; seconds and
 * runUntil then let loads and shows take place. AdsManager and Tallowin keep their state between
 * starts, so a test that starts the services again resets both and calls useSandbox first. Shows
 * are requested from AdsManager directly or through EAdManager, which also sends an analytics
 * event.
 */
#include <nlohmann/json.hpp>

#include "platform/core/Random.h"

#include "services/Analytics.h"
#include "services/EAdManager.h"
#include "services/ServicesFixture.h"

using Pelicorn::AdsManager;
using Pelicorn::AdType;

namespace {

class AdsTest : public ServicesFixture {
protected:
    // Start-up without a settings host (the fetch takes its backup path at once).
    void SetUp() override { ServicesFixture::SetUp(); }

    // Finds the first line with exactly this text and returns when it was logged, or -1 if there
    // is none. Entry i of log must belong to entry i of lineTimes, so recordTimes has to run
    // before the first line and log must not be cleared afterwards.
    double timeOf(const std::string& text) const {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].text == text) return lineTimes.at(i);
        return -1;
    }
    void recordTimes() {
        timesId = rut::Log::addListener([this](const rut::LogLine&) { lineTimes.push_back(now()); });
    }
    void TearDown() override {
        // The listener holds this fixture, so it is removed before the base class takes down what
        // now() may rely on. An id of 0 means recordTimes was not called.
        if (timesId) rut::Log::removeListener(timesId);
        ServicesFixture::TearDown();
    }
    std::vector<double> lineTimes;
    int timesId = 0;
};

TEST_F(AdsTest, TypesAreCreatedInOrderWithAPauseAfterEach) {
    recordTimes();
    startServices();
    const double banner = timeOf("[TALLOWIN][INFO] First Ad type: CreateBanner");
    const double inter = timeOf("[TALLOWIN][INFO] Second Ad Type: CreateInterstitial");
    const double reward = timeOf("[TALLOWIN][INFO] Third Ad Type: CreateRewarded");
    // timeOf gives -1 for a missing line, so this makes sure there is a real starting point before
    // the pauses are measured.
    ASSERT_GE(banner, 0);
    EXPECT_NEAR(inter - banner, 1.0, 0.05);
    EXPECT_NEAR(reward - inter, 1.0, 0.05);
    EXPECT_LT(indexOf("[TALLOWIN][INFO] Createing Banner Ad"),
              indexOf("[TALLOWIN][INFO] Createing Interstitial Ad"));
    EXPECT_LT(indexOf("[TALLOWIN][INFO] Createing Interstitial Ad"),
              indexOf("[TALLOWIN][INFO] Createing Rewarded Ad"));
    EXPECT_TRUE(logged("[TALLOWIN][INFO] Creating Adverty"));
    EXPECT_NE(AdsManager::banner(), nullptr);
    EXPECT_NE(AdsManager::interstitial(), nullptr);
    EXPECT_NE(AdsManager::rewarded(), nullptr);
}

TEST_F(AdsTest, OrdersAndSkippedTypes) {
    struct Case {
        Pelicorn::AdInitializationOrder order;
        const char* first;
        bool emptyBanner;
        const char* second;
    } cases[] = {
        {Pelicorn::AdInitializationOrder::Reward_Banner_Inter, "CreateRewarded", false, "CreateBanner"},
        {Pelicorn::AdInitializationOrder::Inter_Reward_Banner, "CreateInterstitial", false, "CreateRewarded"},
        // An empty banner id costs no wait: the interstitial, second in the order, is created at once.
        {Pelicorn::AdInitializationOrder::Banner_Inter_Reward, nullptr, true, "CreateInterstitial"},
    };
    for (auto& c : cases) {
        // Without these resets the second round would find the manager initialized and only get a
        // warning. The log is cleared too, or lines from an earlier order would satisfy the
        // checks.
        AdsManager::Reset();
        Pelicorn::Tallowin::Reset();
        useSandbox({});
        log.clear();
        settings->adSettings.adInitializationOrder = c.order;
        settings->adSettings.AOS_BN_AdUnitID = c.emptyBanner ? "" : "banner-1";
        Pelicorn::Tallowin::AfterFirstSceneLoaded();
        ASSERT_TRUE(runUntil([] { return AdsManager::initialized(); }, 30));
        if (c.first) {
            EXPECT_TRUE(logged(std::string("[TALLOWIN][INFO] First Ad type: ") + c.first)) << c.first;
        } else {
            // A skipped type does not get its creation line, but it keeps its place: the
            // interstitial is still reported as the second type.
            EXPECT_FALSE(loggedContaining("First Ad type"));
        }
        EXPECT_TRUE(logged(std::string("[TALLOWIN][INFO] Second Ad Type: ") + c.second)) << c.second;
        EXPECT_EQ(logged("[TALLOWIN][INFO] Skipping banner initialization"), c.emptyBanner);
        if (c.emptyBanner) {
            // The two lines must be neighbours in the log, so nothing else may be reported between
            // the skip and the next creation.
            EXPECT_EQ(indexOf("[TALLOWIN][INFO] Skipping banner initialization") + 1,
                      indexOf("[TALLOWIN][INFO] Createing Interstitial Ad"));
        }
    }
}

TEST_F(AdsTest, InitializeTwiceOnlyWarns) {
    startServices();
    AdsManager::Initialize(AdType::All);
    EXPECT_TRUE(logged("[TALLOWIN][WARN] AdsManager is already initializing or initialized!"));
    // The second Initialize must not create anything: one banner creation, not two.
    EXPECT_EQ(count("[TALLOWIN][INFO] Createing Banner Ad"), 1);
}

TEST_F(AdsTest, CallsBeforeTheTypesExistOnlyLogAndTheBannerRemembersTheWish) {
    EXPECT_FALSE(AdsManager::ShowInterstitial());
    EXPECT_TRUE(
        logged("[TALLOWIN][INFO] ShowInterstitial is called but interstitial ad is not created or has been "
               "destroyed - AD UNIT ID: inter-1"));
    EXPECT_FALSE(AdsManager::ShowRewarded([] {}));
    EXPECT_EQ(AdsManager::GetTimeUntilNextInterstitial(), 0);
    // Set to false first, so that the change made by ShowBanner can be seen. The setting is where
    // the wish is kept until the banner exists.
    settings->adSettings.showBannerOnLoad = false;
    AdsManager::ShowBanner();
    EXPECT_TRUE(settings->adSettings.showBannerOnLoad);
    startServices();
    // A load takes about a second to answer, so the banner can be expected after 1.5.
    seconds(1.5);
    EXPECT_TRUE(AdsManager::IsBannerDisplayed());
    EXPECT_TRUE(ads->bannerVisible());

    // And the other way: hidden before creation stays hidden after it.
    AdsManager::Reset();
    Pelicorn::Tallowin::Reset();
    useSandbox({});
    AdsManager::HideBanner();
    EXPECT_FALSE(settings->adSettings.showBannerOnLoad);
    startServices();
    seconds(1.5);
    EXPECT_FALSE(ads->bannerVisible());
}

TEST_F(AdsTest, InterstitialWaitsForItsIntervalOnRealTime) {
    startServices();
    ASSERT_TRUE(runUntil([] { return AdsManager::IsInterstitialReady(); }, 5));
    // The next line waits for the rest of the ten seconds, which needs a clock that has not passed
    // them yet.
    ASSERT_LT(now(), 10.0);
    seconds(10.0 - now());
    log.clear();
    EXPECT_FALSE(AdsManager::ShowInterstitial());
    // Exactly one line, since log[0] is read next.
    ASSERT_EQ(log.size(), 1u);
    const std::string& line = log[0].text;
    EXPECT_EQ(line.rfind(
                  "[TALLOWIN][INFO] You are trying to show interstitial ad too frequently.\nPlease wait ", 0),
              0u);
    // The number starts five characters after the start of "wait ". At 10 seconds into a 30-second
    // interval it should be 20.
    const double wait = std::stod(line.substr(line.find("wait ") + 5));
    EXPECT_NEAR(wait, 20.0, 0.05);
    EXPECT_NEAR(AdsManager::GetTimeUntilNextInterstitial(), 20.0, 0.05);
    // The Interstitial Show event is sent all the same.
    const int before = rut::AnalyticsSdk::eventCount();
    EAdManager::ShowInter();
    // EAdManager sends its event for the request, whether or not an ad comes up.
    EXPECT_EQ(rut::AnalyticsSdk::eventCount(), before + 1);
    EXPECT_NE(rut::AnalyticsSdk::lastEvent().find("\"Interstitial\""), std::string::npos);

    // 10 + 21 = 31 seconds, just past the interval.
    seconds(21);
    EXPECT_TRUE(AdsManager::ShowInterstitial());
    EXPECT_TRUE(ads->showing().active);
    // The sandbox ad lasts five seconds and then closes by itself.
    seconds(5.1);
    EXPECT_FALSE(ads->showing().active);
    EXPECT_NEAR(AdsManager::GetTimeUntilNextInterstitial(), 30.0, 0.2)
        << "the interval restarts when it is hidden";
}

TEST_F(AdsTest, RewardGoesToTheLastCallbackOnlyAndRestartsTheInterstitialTimer) {
    startServices();
    ASSERT_TRUE(runUntil([] { return AdsManager::IsRewardedReady(); }, 5));
    std::vector<std::string> paid;
    EAdManager::ShowRw([&](bool ok) { paid.push_back(ok ? "first" : "first:false"); }, "multiplier");
    // The first show is on screen; a second request finds nothing loaded but takes the callback.
    EAdManager::ShowRw([&](bool ok) { paid.push_back(ok ? "second" : "second:false"); }, "upgrade_2");
    EXPECT_TRUE(paid.empty());
    // 4.9 and then 0.2 seconds step across the five-second length of the ad, so the reward falls
    // between the two checks.
    seconds(4.9);
    EXPECT_TRUE(paid.empty()) << "nothing before the ad's length";
    const double rewardAt = now();
    seconds(0.2);
    // The second request replaced the stored callback although it showed nothing itself, so the
    // first caller is not told anything.
    EXPECT_EQ(paid, std::vector<std::string>{"second"});
    // The reward came at about rewardAt + 0.1, and the interstitial interval now counts from
    // there, so an interstitial does not follow a rewarded ad directly.
    EXPECT_NEAR(AdsManager::interstitial()->_lastInterstitialTimestamp, rewardAt + 0.1, 0.1);
    seconds(30);
    EXPECT_EQ(paid.size(), 1u) << "the reward is handed over once";
}

TEST_F(AdsTest, ClosingARewardedAdEarlyEarnsNothingAndTheNextOneLoads) {
    // The ad window now stays open until closeShowing, so the test decides whether it closes
    // before or after the reward.
    ads->setAutoClose(false);
    startServices();
    ASSERT_TRUE(runUntil([] { return AdsManager::IsRewardedReady(); }, 5));
    int paid = 0;
    EAdManager::ShowRw([&](bool) { ++paid; }, "multiplier");
    seconds(2);
    ads->closeShowing();
    // Long enough for the abandoned ad to have reached its five seconds, which must still pay
    // nothing, and for the next one to load.
    seconds(6);
    EXPECT_EQ(paid, 0);
    EXPECT_TRUE(AdsManager::IsRewardedReady()) << "a new ad loads after the close";
    // Watched to its end in a window: paid at the end, closed by the player afterwards.
    EAdManager::ShowRw([&](bool) { ++paid; }, "multiplier");
    seconds(5.1);
    EXPECT_EQ(paid, 1);
    // The reward depends on the length watched, not on the window closing: it has been paid and
    // the ad is still up.
    EXPECT_TRUE(ads->showing().active);
    ads->closeShowing();
    seconds(0.1);
    EXPECT_FALSE(ads->showing().active);
}

TEST_F(AdsTest, RewardedWithoutCallbackStillSendsTheEvents) {
    startServices();
    ASSERT_TRUE(runUntil([] { return AdsManager::IsRewardedReady(); }, 5));
    std::vector<std::string> events;
    const int before = rut::AnalyticsSdk::eventCount();
    EAdManager::ShowRw(nullptr, "multiplier");
    // Only the latest event can be read, so each one is copied before the next replaces it.
    events.push_back(rut::AnalyticsSdk::lastEvent());
    seconds(5.2);
    events.push_back(rut::AnalyticsSdk::lastEvent());
    EXPECT_EQ(rut::AnalyticsSdk::eventCount(), before + 2);
    auto first = nlohmann::json::parse(events[0]);
    auto second = nlohmann::json::parse(events[1]);
    EXPECT_EQ(first["action"], "Show");
    EXPECT_EQ(first["adSdkName"], "multiplier");
    EXPECT_EQ(second["action"], "RewardReceived");
    EXPECT_EQ(second["type"], "RewardedVideo");
}

TEST_F(AdsTest, NoFillRetriesAt25Then50Then75Seconds) {
    rut::AdSandbox empty;
    empty.interstitial.fillRate = 0;
    empty.rewarded.fillRate = 0;
    useSandbox(empty);
    startServices();
    seconds(240);
    std::vector<double> t = ads->loadRequestTimes("inter-1");
    // The first request comes within seconds of the start and the fifth follows 26 + 51 + 76 + 76
    // = 229 seconds later, so 240 seconds hold five of them.
    ASSERT_GE(t.size(), 5u);
    // Each load answers after 1 s; the waits that follow are 25, 50, 75 and 75 s.
    const double waits[] = {25, 50, 75, 75};
    for (size_t i = 0; i + 1 < t.size() && i < 4; ++i) EXPECT_NEAR(t[i + 1] - t[i], 1 + waits[i], 0.1) << i;
    // A success resets the next wait to 25 s.
    rut::AdSandbox half = empty;
    // Only the interstitial gets ads again. The rewarded type goes on failing, which shows that
    // each type keeps its own retry state.
    half.interstitial.fillRate = 1;
    ads->setSandbox(half);
    // Covers the longest wait that can still be running, 75 seconds, plus the second the load
    // takes.
    seconds(80);
    ASSERT_TRUE(AdsManager::IsInterstitialReady());
    EXPECT_EQ(AdsManager::interstitial()->_retryAttempt, 0);
    EXPECT_FALSE(AdsManager::IsRewardedReady());
    EXPECT_FALSE(AdsManager::ShowRewarded([] {}));
    EXPECT_TRUE(logged("[TALLOWIN][INFO] Rewarded ad is not loaded yet"));
}

TEST_F(AdsTest, FailedBannerIsRecreatedAtOnce) {
    rut::AdSandbox s;
    s.banner.fillRate = 0;
    useSandbox(s);
    startServices();
    seconds(3);
    // A banner does not wait 25 seconds after a failure: three seconds already hold at least two
    // failed loads of one second each.
    EXPECT_GE(
        count("[TALLOWIN][INFO] Banner ad failed to load with error code: NoFill, and message: The sandbox "
              "had no ad to fill this load"),
        2);
    EXPECT_FALSE(ads->bannerVisible());
}

TEST_F(AdsTest, DisablingATypeDisposesIt) {
    startServices();
    // The types are flags and can be combined. The banner is disposed before the rewarded ad, and
    // the interstitial must be left alone.
    AdsManager::DisableAdType(AdType::Banner | AdType::Rewarded);
    EXPECT_EQ(AdsManager::banner(), nullptr);
    EXPECT_EQ(AdsManager::rewarded(), nullptr);
    EXPECT_NE(AdsManager::interstitial(), nullptr);
    EXPECT_FALSE(AdsManager::IsAdTypeActive(AdType::Banner));
    EXPECT_TRUE(AdsManager::IsAdTypeActive(AdType::Interstitial));
    EXPECT_LT(indexOf("[TALLOWIN][INFO] Disposing Banner Ad"),
              indexOf("[TALLOWIN][INFO] Disposing Rewarded Ad"));
}

TEST_F(AdsTest, SameSandboxSameRunFrameForFrame) {
    // Puts back what could differ between two runs before starting: manager state, engine, random
    // seed, consent values, sandbox and log. Anything carried over from the first run could change
    // the second.
    auto runOnce = [this] {
        AdsManager::Reset();
        Pelicorn::Tallowin::Reset();
        newEngine();
        rut::Random::initState(7);
        rut::ConsentValues::setCurrent(std::make_shared<rut::FileConsentValues>());
        rut::AdSandbox s;
        // With half the loads failing and the answer times varying, chance decides the course of
        // the run; at a full fill rate and no jitter the comparison would prove little.
        s.interstitial.fillRate = 0.5;
        s.interstitial.latencyJitter = 0.7;
        useSandbox(s);
        log.clear();
        Pelicorn::Tallowin::AfterFirstSceneLoaded();
        seconds(90);
        std::vector<std::string> lines;
        for (auto& l : log) lines.push_back(l.text);
        return std::make_pair(lines, ads->loadRequestTimes("inter-1"));
    };
    auto a = runOnce();
    auto b = runOnce();
    EXPECT_EQ(a.first, b.first);
    // Compared for exact equality, with no tolerance: the same seed has to give the same request
    // times to the last bit.
    EXPECT_EQ(a.second, b.second);
}

}  // namespace
