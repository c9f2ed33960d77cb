// The event trackers: stage, milestone and custom events before and after
// start-up, and the impression counts of the revenue reports.
#include <nlohmann/json.hpp>

#include "../services/ServicesFixture.h"
#include "services/AdRevenueSender.h"
#include "services/AttributionEventTracker.h"
#include "services/EventTracker.h"

namespace {

using nlohmann::json;
using Pelicorn::EventTracker;

// Sends stage, custom and ad revenue events through EventTracker and AdRevenueSender and checks
// the calls recorded by the fixture's attribution object, along with the log. Both classes keep
// static state, which is reset so that one test's trackers and counts do not reach the next. The
// order of EventTracker::Initialize() and startServices() matters: a tracker made before start-up
// stays dormant until start-up wakes it, while one made afterwards is ready at once.
class TrackerTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        EventTracker::Reset();
        Pelicorn::AdRevenueSender::Reset();
    }
    // The trackers are dropped before the base class takes its services down.
    void TearDown() override {
        EventTracker::Reset();
        ServicesFixture::TearDown();
    }
    // The attribution calls made so far, each as its JSON line without the
    // sequence number.
    std::vector<json> calls() const {
        std::vector<json> out;
        for (auto& l : attribution->lines()) {
            json j = json::parse(l);
            // The sequence number depends on how many calls came before, so it is removed to leave
            // the content of the call.
            j.erase("seq");
            out.push_back(j);
        }
        return out;
    }
    std::vector<json> eventsNamed(const std::string& name) const {
        std::vector<json> out;
        for (auto& c : calls())
            if (c.value("event", "") == name) out.push_back(c);
        return out;
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> out;
        for (auto& c : calls())
            if (c.contains("event")) out.push_back(c["event"]);
        return out;
    }
};

TEST_F(TrackerTest, BeforeStartUpOnlyMilestonesGoOutThenTheTrackerWakesWithStartUp) {
    EventTracker::Initialize();
    EXPECT_TRUE(
        logged("[TALLOWIN][WARN] Corvale Analytics is not enabled. "
               "Corvale Event Tracker will not be used"));
    ASSERT_EQ(EventTracker::trackers().size(), 1u);
    EXPECT_FALSE(EventTracker::trackers()[0]->IsInitialized());

    // 20 is a milestone, so Stage20 goes out although the tracker is not ready, but its Clear
    // event does not. TryStage(2) sends nothing. Each of the two calls logs one warning, hence the
    // count of 2.
    EventTracker::ClearStage(20);
    EventTracker::TryStage(2);
    EXPECT_EQ(eventNames(), std::vector<std::string>{"Stage20"});
    EXPECT_EQ(count("[TALLOWIN][WARN] Event Tracker is NOT initialized!"), 2);

    // The flag is taken while the start-up event is being raised. Checking after startServices()
    // alone would not show whether the tracker was ready in time for listeners of that event.
    bool readyWhenRaised = false;
    Pelicorn::Tallowin::OnTallowinInitialized.add(
        [&] { readyWhenRaised = EventTracker::trackers()[0]->IsInitialized(); });
    startServices();
    EXPECT_TRUE(EventTracker::trackers()[0]->IsInitialized());
    EXPECT_TRUE(readyWhenRaised) << "initialised in the step that raises the start-up event";
    EXPECT_TRUE(logged("[TALLOWIN][INFO] Initialize Event Tracker"));
    // A second initialisation is harmless and just logs a warning.
    EventTracker::trackers()[0]->Initialize();
    EXPECT_TRUE(logged("[TALLOWIN][WARN] Event Tracker is already initialized!"));
}

TEST_F(TrackerTest, StagesAfterStartUpCarryTheirNumberUnderTheStageName) {
    startServices();
    EventTracker::Initialize();
    EventTracker::TryStage(3);
    // The second argument replaces the default key "Stage", so the attribute becomes World with
    // the value 7.
    EventTracker::ClearStage(7, "World");
    auto tries = eventsNamed("Try");
    ASSERT_EQ(tries.size(), 1u);
    // Stage events carry their attribute as a list of pairs, with the number as text; the custom
    // events further down carry an object instead.
    EXPECT_EQ(tries[0]["attributes"], json::parse(R"([["Stage", "3"]])"));
    EXPECT_TRUE(logged("[TALLOWIN][INFO] [Tessin Event Tracker] Trying Stage 3"));
    auto clears = eventsNamed("Clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0]["attributes"], json::parse(R"([["World", "7"]])"));
    EXPECT_TRUE(logged("[TALLOWIN][INFO] [Tessin Event Tracker] Cleared World 7"));
}

TEST_F(TrackerTest, OnlyTenTwentyAndThirtyAreMilestones) {
    startServices();
    EventTracker::Initialize();
    // The values near the rule are here on purpose: 40 and 0 are multiples of ten, -10 and -20 are
    // milestones with the sign turned, and the last two are the ends of the int range. The
    // smallest int is written as a subtraction because 2147483648 does not fit an int.
    for (int n : {10, 20, 30, 40, 0, 11, -10, -20, 2147483647, -2147483647 - 1}) EventTracker::ClearStage(n);
    std::vector<std::string> milestones;
    // Each call also sends a Clear event, so the names are filtered by their "Stage" prefix before
    // the comparison.
    for (auto& n : eventNames())
        if (n.rfind("Stage", 0) == 0) milestones.push_back(n);
    EXPECT_EQ(milestones, (std::vector<std::string>{"Stage10", "Stage20", "Stage30"}));
    // Each milestone goes before its Clear.
    auto names = eventNames();
    ASSERT_GE(names.size(), 2u);
    // The first call was ClearStage(10), so its two events open the list.
    EXPECT_EQ(names[0], "Stage10");
    EXPECT_EQ(names[1], "Clear");
}

TEST_F(TrackerTest, CustomAndPlainEventsWithAndWithoutParameters) {
    startServices();
    EventTracker::Initialize();
    EventTracker::LogEvent("opened_garage");
    EXPECT_EQ(eventsNamed("opened_garage").size(), 1u);
    // Without parameters the key is absent, not present and empty.
    EXPECT_FALSE(eventsNamed("opened_garage")[0].contains("attributes"));
    EXPECT_TRUE(
        logged("[TALLOWIN][INFO] [Tessin Event Tracker] opened_garage "
               "logged without any parameters"));

    // Text parameters are logged one per line as "key : value".
    EventTracker::LogCustomEvent("bought", Pelicorn::StringParameters{{"car", "Rutter"}, {"coins", "250"}});
    EXPECT_EQ(eventsNamed("bought")[0]["attributes"], json::parse(R"({"car": "Rutter", "coins": "250"})"));
    EXPECT_TRUE(
        logged("[TALLOWIN][INFO] [Tessin Event Tracker] bought logged "
               "with parameters: \ncar : Rutter\ncoins : 250\n"));

    // The values keep their types in the log, where 4 and 30.5 are JSON numbers, but are sent as
    // the strings "4" and "30.5". The explicit int64_t and std::string choose the stored type.
    EventTracker::LogEvent("ran", Pelicorn::EventParameters{
                                      {"level", int64_t{4}}, {"time", 30.5}, {"car", std::string("Rutter")}});
    EXPECT_EQ(eventsNamed("ran")[0]["attributes"],
              json::parse(R"({"level": "4", "time": "30.5", "car": "Rutter"})"));
    EXPECT_TRUE(
        logged("[TALLOWIN][INFO] [Tessin Event Tracker] ran logged with "
               "parameters: {\"level\":4,\"time\":30.5,\"car\":\"Rutter\"}"));

    EventTracker::LogCustomEvent("bare");
    EXPECT_TRUE(
        logged("[TALLOWIN][INFO] [Tessin Event Tracker] bare logged "
               "without any parameters"));
}

TEST_F(TrackerTest, PaidImpressionsAreReportedAndTheFifthAndTenthOfAKindMarked) {
    // The fields are the ad unit, the format, the network, the placement and the revenue; the
    // format decides which counter, if any, an impression raises.
    rut::AdInfo rewarded{"reward-1", "REWARDED", "SandboxNetwork", "multiplier", 0.012};
    rut::AdInfo inter{"inter-1", "INTER", "SandboxNetwork", "endlevel", 0.004};
    rut::AdInfo banner{"banner-1", "BANNER", "SandboxNetwork", "", 0.0001};
    // Eleven rewarded ads pass both marks, and RV_5 still appears once although the tenth is also
    // a multiple of five. Five interstitials reach IS_5 but not IS_10.
    for (int i = 0; i < 11; ++i) Pelicorn::AdRevenueSender::SendAdData("reward-1", rewarded);
    for (int i = 0; i < 5; ++i) Pelicorn::AdRevenueSender::SendAdData("inter-1", inter);
    for (int i = 0; i < 12; ++i) Pelicorn::AdRevenueSender::SendAdData("banner-1", banner);
    EXPECT_EQ(eventsNamed("RV_5").size(), 1u);
    EXPECT_EQ(eventsNamed("RV_10").size(), 1u);
    EXPECT_EQ(eventsNamed("IS_5").size(), 1u);
    EXPECT_TRUE(eventsNamed("IS_10").empty());
    EXPECT_EQ(Pelicorn::AdRevenueSender::RV_COUNT, 11);
    EXPECT_EQ(Pelicorn::AdRevenueSender::IS_COUNT, 5);
    int reports = 0;
    for (auto& c : calls())
        if (c.contains("adRevenue")) {
            ++reports;
            EXPECT_EQ(c["adRevenue"]["currency"], "USD");
        }
    // 11 rewarded, 5 interstitial and 12 banner impressions make 28 reports.
    EXPECT_EQ(reports, 28) << "banners are reported, not counted";
    // auto copies the object out of the temporary list that calls() returns; a reference into it
    // would dangle after this line.
    auto first = calls().front()["adRevenue"];
    EXPECT_EQ(first["adUnitId"], "reward-1");
    EXPECT_EQ(first["networkName"], "SandboxNetwork");
    EXPECT_EQ(first["placement"], "multiplier");
    EXPECT_DOUBLE_EQ(first["revenue"].get<double>(), 0.012);
}

TEST_F(TrackerTest, ShownAdsReachTheSenderThroughStartUp) {
    // Nothing in this test calls SendAdData itself: Install() before start-up has to connect the
    // sender, so that a shown ad raises the count.
    Pelicorn::AdRevenueSender::Install();
    startServices();
    auto before = Pelicorn::AdRevenueSender::RV_COUNT;
    // An ad takes time to load, so the test waits until it is ready before showing it.
    ASSERT_TRUE(runUntil([&] { return ads->isRewardedReady("reward-1"); }, 10));
    ads->showRewarded("reward-1");
    ASSERT_TRUE(runUntil([&] { return Pelicorn::AdRevenueSender::RV_COUNT > before; }, 10));
}

}  // namespace

namespace {

TEST_F(TrackerTest, TenRewardedAdsInARunMarkTheFifthAndTheTenthOnce) {
    Pelicorn::AdRevenueSender::Install();
    startServices();
    for (int i = 0; i < 10; ++i) {
        // Each round loads its own ad, shows it and waits for the count to reach i + 1, so a lost
        // or late impression fails in the round it belongs to. The count starts at zero because
        // SetUp resets the sender.
        ads->loadRewarded("reward-1");
        ASSERT_TRUE(runUntil([&] { return ads->isRewardedReady("reward-1"); }, 30)) << "ad " << i;
        ads->showRewarded("reward-1");
        ASSERT_TRUE(runUntil([&] { return Pelicorn::AdRevenueSender::RV_COUNT >= i + 1; }, 30)) << "ad " << i;
        seconds(6);  // the test ad runs its course
    }
    // The marks are checked after all ten ads, so a repeat of RV_5 at any later ad would show up
    // as a second event.
    EXPECT_EQ(eventsNamed("RV_5").size(), 1u);
    EXPECT_EQ(eventsNamed("RV_10").size(), 1u);
}

}  // namespace
