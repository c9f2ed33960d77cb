#include <fstream>
#include <thread>

#include "services/Privacy.h"
#include "services/ServicesFixture.h"

using Pelicorn::InitializationStatus;
using Pelicorn::Tallowin;

namespace {

using StartUpTest = ServicesFixture;

// seconds() turns 1.4 into 84 frames and 0.2 into 12, so the start has to fall between frames 85
// and 96. Checking the same log line on both sides brackets the delay without fixing its exact
// value.
TEST_F(StartUpTest, StartsByItselfAfterTheDelayAndBringsTheSdksUpInOrder) {
    std::thread::id reportedOn;
    ads->sdkInitialized.add([&] { reportedOn = std::this_thread::get_id(); });
    int raised = 0;
    Tallowin::OnTallowinInitialized.add([&] { ++raised; });
    Tallowin::AfterFirstSceneLoaded();
    seconds(1.4);
    EXPECT_FALSE(logged("[TALLOWIN][INFO] Initializing OvelleSDK"));
    seconds(0.2);
    EXPECT_TRUE(logged("[TALLOWIN][INFO] Initializing OvelleSDK"));
    EXPECT_EQ(Tallowin::initializationStatus, InitializationStatus::Initializing);
    ASSERT_TRUE(runUntil([] { return Tallowin::isInitialized(); }, 5));
    EXPECT_NE(reportedOn, std::thread::id{});
    EXPECT_NE(reportedOn, std::this_thread::get_id()) << "the stand-in reports from a worker thread";
    EXPECT_EQ(raised, 1);
    // Handlers are dropped once the event has been raised, so one added for this start is not kept
    // for a later one.
    EXPECT_TRUE(Tallowin::OnTallowinInitialized.empty());
    // The ad unit ids held at that moment go to the SDK.
    EXPECT_EQ(ads->initializedWith(), (std::vector<std::string>{"inter-1", "reward-1", "banner-1"}));

    const char* order[] = {
        "[TALLOWIN][INFO] Initializing OvelleSDK",   "[TALLOWIN][DEBUG] Privacy string: 1YYN",
        "[TALLOWIN][INFO] Initializing Brindle SDK", "[TALLOWIN][INFO] Initializing Tessin SDK",
        "[TALLOWIN][INFO] Preparing Ads Manager",    "[TALLOWIN][INFO] Initializing AdsManager.."};
    int at = -1;
    for (const char* line : order) {
        int i = indexOf(line, at + 1);
        EXPECT_GT(i, at) << line;
        // A missing line gives -1, and max then keeps the last position found. With at = 7 the
        // check fails for that line alone, and the next search still begins at 8.
        at = std::max(at, i);
    }
    // The banner is a single log entry with line breaks inside it, and logged() compares whole
    // texts, so its spacing has to match exactly.
    EXPECT_TRUE(logged(
        "[TALLOWIN][INFO] \n================== Tallowin 3.2.3 ==================\n    Log Level: Debug\n"
        "    Test Mode: False\n========================================================\n"));
    EXPECT_NE(rut::Engine::current().findObject("TessinSDKObject"), nullptr);
    EXPECT_NE(rut::Engine::current().findObject("PelicornMainThreadDispatcher"), nullptr);
    EXPECT_EQ(social->activations(), 1);
    EXPECT_TRUE(attribution->isInitialized());
}

// Frames keep running at time scale 0, yet 3 s of them do not use up a delay that otherwise ends
// within 1.6 s. The wait therefore counts scaled time, and it completes after the scale is back at
// 1.
TEST_F(StartUpTest, APausedGameDelaysTheStart) {
    rut::Time::setTimeScale(0);
    Tallowin::AfterFirstSceneLoaded();
    seconds(3);
    EXPECT_EQ(Tallowin::initializationStatus, InitializationStatus::NotInitialized);
    rut::Time::setTimeScale(1);
    seconds(1.6);
    EXPECT_NE(Tallowin::initializationStatus, InitializationStatus::NotInitialized);
}

TEST_F(StartUpTest, ManualStartOnlyWhenNotStartingOnLaunch) {
    Tallowin::Initialize();
    EXPECT_TRUE(
        logged("[TALLOWIN][WARN] initializeOnLaunch is true. Please do not call Initialize() manually."));
    EXPECT_EQ(Tallowin::initializationStatus, InitializationStatus::NotInitialized);

    // With the flag off, Initialize changes the status before it returns, as no frame runs here.
    // The second call meets that status and gets the warning instead of a second start.
    settings->initializeOnLaunch = false;
    Tallowin::Initialize();
    EXPECT_EQ(Tallowin::initializationStatus, InitializationStatus::Initializing);
    Tallowin::Initialize();
    EXPECT_EQ(count("[TALLOWIN][WARN] Tallowin is already initialized or initializing!"), 1);
    // Nothing starts by itself either.
    Tallowin::Reset();
    // Two seconds outlast the automatic delay. The log still holds the line from the manual start,
    // so an automatic start would raise the count to 2.
    Tallowin::AfterFirstSceneLoaded();
    seconds(2);
    EXPECT_EQ(count("[TALLOWIN][INFO] Initializing OvelleSDK"), 1);
}

TEST_F(StartUpTest, MissingCredentialsGiveOneWarningAndStartUpGoesOn) {
    startServices();
    int warnings = 0;
    for (auto& l : log) warnings += l.text.find("Credentials not set") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(Tallowin::isInitialized());
}

TEST_F(StartUpTest, CredentialsReachTheSdksAndNoWarning) {
    Pelicorn::RuntimeSettings rs;
    rs.mediationSdkKey = "K3y-of_the_mediation";
    rs.attributionApiKey = "account_0123abcd";
    rs.attributionSecret = "0123456789abcdef0123456789abcdef";
    // Credentials have to be set before the start, because SetUp has replaced them with empty
    // ones.
    Pelicorn::RuntimeSettings::Set(rs);
    startServices();
    EXPECT_FALSE(loggedContaining("Credentials not set"));
    EXPECT_EQ(ads->sdkKey(), "K3y-of_the_mediation");
    EXPECT_TRUE(attribution->hasCredentials());
    for (auto& l : log) {
        EXPECT_EQ(l.text.find(rs.mediationSdkKey), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find(rs.attributionSecret), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find(rs.attributionApiKey), std::string::npos) << l.text;
    }
    for (auto& line : attribution->lines()) {
        EXPECT_EQ(line.find(rs.attributionSecret), std::string::npos) << line;
        EXPECT_EQ(line.find(rs.attributionApiKey), std::string::npos) << line;
    }
}

TEST_F(StartUpTest, PrivacyWithoutTrackingConsent) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    auto dir = std::filesystem::temp_directory_path() / ("rut-consent-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "consent.json") << R"({"IABTCF_gdprApplies": 1, "IABTCF_TCString": "CPtest"})";
    rut::ConsentValues::setCurrent(std::make_shared<rut::FileConsentValues>(dir.string()));
    // Status 0 counts as no tracking consent and 4 as consent. Between the two calls the third
    // character of the CCPA string goes from Y to N and the LDU option disappears, so the second
    // call must also undo what the first one set.
    Tallowin::PrepareSettings(0);
    EXPECT_FALSE(Pelicorn::Privacy::HAS_ATT_CONSENT);
    EXPECT_FALSE(ads->hasUserConsent());
    EXPECT_TRUE(ads->doNotSell());
    EXPECT_FALSE(ads->ageRestricted());
    EXPECT_EQ(social->dataProcessingOptions(), std::vector<std::string>{"LDU"});
    EXPECT_EQ(Pelicorn::Privacy::CCPA_STRING, "1YYN");
    EXPECT_TRUE(logged("[TALLOWIN][DEBUG] Is GDPR applicable?: 1"));
    EXPECT_TRUE(logged("[TALLOWIN][DEBUG] GDPR string: CPtest"));

    Tallowin::PrepareSettings(4);
    EXPECT_TRUE(Pelicorn::Privacy::HAS_ATT_CONSENT);
    EXPECT_TRUE(social->dataProcessingOptions().empty());
    EXPECT_EQ(Pelicorn::Privacy::CCPA_STRING, "1YNN");

    // A malformed consent file: one line, then the defaults.
    std::ofstream(dir / "consent.json") << "{not json";
    // Clearing the log leaves just the lines caused by the broken file. Both reads below meet it,
    // yet together they may report it once.
    log.clear();
    EXPECT_EQ(Pelicorn::Privacy::IS_GDPR_APPLICABLE(), 0);
    EXPECT_EQ(Pelicorn::Privacy::TCString(), "");
    int lines = 0;
    for (auto& l : log) lines += l.text.find("consent values") != std::string::npos;
    EXPECT_EQ(lines, 1);
    std::filesystem::remove_all(dir);
}

TEST_F(StartUpTest, SetUserId) {
    Tallowin::SetUserId("");
    EXPECT_TRUE(logged("[TALLOWIN][WARN] User ID is null or empty!"));
    EXPECT_FALSE(rut::Prefs::hasKey("TallowinUserId"));
    Tallowin::SetUserId("player-7");
    EXPECT_EQ(rut::Prefs::getString("TallowinUserId", ""), "player-7");
    EXPECT_EQ(ads->userId(), "player-7");
    EXPECT_TRUE(logged("[TALLOWIN][INFO] User ID is set to player-7"));
}

TEST_F(StartUpTest, LoggerWritesUpToTheSettingsLevel) {
    struct Case {
        Pelicorn::LogLevel level;
        int lines;  // of error, warn, info, debug
    } cases[] = {{Pelicorn::LogLevel::None, 0},
                 {Pelicorn::LogLevel::Error, 1},
                 {Pelicorn::LogLevel::Warning, 2},
                 {Pelicorn::LogLevel::Info, 3},
                 {Pelicorn::LogLevel::Debug, 4}};
    for (auto& c : cases) {
        settings->logLevel = c.level;
        log.clear();
        Pelicorn::TallowinLogger::Error("e");
        Pelicorn::TallowinLogger::Warn("w");
        Pelicorn::TallowinLogger::Info("i");
        Pelicorn::TallowinLogger::Debug("d");
        // The size counts whatever was logged, not just these four messages, so nothing else may
        // write to the log between the clear and this check. At Warning, for example, the error
        // and the warning pass and the count is 2.
        EXPECT_EQ(static_cast<int>(log.size()), c.lines) << static_cast<int>(c.level);
    }
    settings->logLevel = Pelicorn::LogLevel::Debug;
    log.clear();
    Pelicorn::TallowinLogger::Error("e");
    Pelicorn::TallowinLogger::Warn("w");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].level, rut::LogLevel::Error);
    EXPECT_EQ(log[0].text, "[TALLOWIN][ERROR] e");
    EXPECT_EQ(log[1].level, rut::LogLevel::Warning);
    EXPECT_EQ(log[1].text, "[TALLOWIN][WARN] w");
}

TEST_F(StartUpTest, SettingsLookupFindsExactlyOneAsset) {
    // The shipped asset: found under its resource name, with non-empty test ids for every type.
    Pelicorn::TallowinSettings::SetInstance(nullptr);
    Pelicorn::TallowinSettings* s = Pelicorn::TallowinSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->adSettings.hasBanner());
    EXPECT_TRUE(s->adSettings.hasInterstitial());
    EXPECT_TRUE(s->adSettings.hasRewarded());
    EXPECT_EQ(s->adSettings.adInitializationOrder, Pelicorn::AdInitializationOrder::Banner_Inter_Reward);

    // None, and two: the error, no instance, and the lookup runs again next time.
    auto dir = std::filesystem::temp_directory_path() / ("rut-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "resources/a");
    rut::Assets::setRoot(dir);
    // The step of 2 gives two passes: the first with no file, the second with s0.json and s1.json.
    // Both must fail in the same way.
    for (int files = 0; files <= 2; files += 2) {
        for (int i = 0; i < files; ++i)
            std::ofstream(dir / "resources/a" / ("s" + std::to_string(i) + ".json"))
                << R"({"type": "TallowinSettings"})";
        Pelicorn::TallowinSettings::SetInstance(nullptr);
        log.clear();
        EXPECT_EQ(Pelicorn::TallowinSettings::Instance(), nullptr);
        EXPECT_TRUE(logged("NOT found, search all"));
        EXPECT_TRUE(logged(
            "[TALLOWIN][ERROR] Found 0 or multiple TallowinSettingss in Resources folder. There should "
            "only be one."));
        log.clear();
        // The instance is not reset before this call, so seeing the search line again shows that a
        // failed lookup is not remembered.
        EXPECT_EQ(Pelicorn::TallowinSettings::Instance(), nullptr);
        EXPECT_TRUE(logged("NOT found, search all"));
    }
    // One anywhere under resources/ is found.
    std::filesystem::remove(dir / "resources/a/s1.json");
    Pelicorn::TallowinSettings::SetInstance(nullptr);
    EXPECT_NE(Pelicorn::TallowinSettings::Instance(), nullptr);
    // The asset root is shared, so it goes back to the shipped assets before the directory it
    // points to is deleted.
    rut::Assets::setRoot(RUT_ASSETS_DIR);
    std::filesystem::remove_all(dir);
}

TEST_F(StartUpTest, DispatcherRunsActionsFromOtherThreadsInOrderOnTheMainThread) {
    std::vector<int> seen;
    std::vector<std::thread::id> on;
    std::thread t([&] {
        for (int i = 0; i < 3; ++i)
            Pelicorn::MainThreadDispatcher::Enqueue(std::function<void()>([&, i] {
                // The vectors need no lock because the actions run during the main thread's frame,
                // after the worker has been joined. The index is captured by value, since the loop
                // variable is gone by then.
                seen.push_back(i);
                on.push_back(std::this_thread::get_id());
                // Queued while draining: runs in the same drain.
                if (i == 2)
                    Pelicorn::MainThreadDispatcher::Enqueue(
                        std::function<void()>([&] { seen.push_back(3); }));
            }));
    });
    t.join();
    Pelicorn::MainThreadDispatcher::Instance();
    // Neither queueing nor Instance() runs an action; that waits for the next frame.
    EXPECT_TRUE(seen.empty());
    frames(1);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    for (auto& id : on) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(Pelicorn::MainThreadDispatcher::Pending(), 0u);
}

}  // namespace
