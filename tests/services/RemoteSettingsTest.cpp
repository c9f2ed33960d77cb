/*
 * Tests the download of the app settings against a real HTTPS server on the loopback address, and
 * the helper that builds its address. Each fixture test starts a server and points the runtime
 * settings at its port; fetch() then runs the request as a routine on the dispatcher while frames
 * go by. The server's handler notes what was asked and lets the answer member fill the response,
 * and the test reads the ad settings and the log afterwards. A test that wants another answer or
 * other limits must set them before fetch(). Failures share one check, which wants the ids held
 * before the request and a log that names neither host nor app.
 */
#include <atomic>
#include <mutex>

#include "platform/net/LoopbackHttps.h"
#include "services/ServicesFixture.h"
#include "services/UriHelper.h"

using Pelicorn::Platform;

namespace {

// The srv- prefix tells an id that came from this answer from the ones held before the request,
// such as inter-1.
const char* kAnswer =
    R"({"data": {"maxISAdUI": "srv-inter", "maxRVAdUI": "srv-reward", "maxBNAdUI": "srv-banner",
  "apsAppId": "srv-aps", "apsISId": "srv-aps-is", "apsRVId": "srv-aps-rv", "apsBNId": "srv-aps-bn",
  "playOnKey": "srv-playon", "storeId": "srv-store", "advertyKey": "srv-adverty"}})";

class RemoteSettingsTest : public ServicesFixture {
protected:
    // Both certificates are made once for the suite and shared by its tests. The server uses
    // cert_; stranger_ only serves as a CA file that cert_ does not verify against.
    static void SetUpTestSuite() {
        dir_ = new std::filesystem::path(testnet::freshDir("rut-settings-net"));
        cert_ = new testnet::Certificate(testnet::makeCertificate(*dir_, "publisher"));
        stranger_ = new testnet::Certificate(testnet::makeCertificate(*dir_, "stranger"));
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*dir_);
        delete dir_;
        delete cert_;
        delete stranger_;
    }

    // The route is added before start(), and the port is read after it to build settingsHost. The
    // CA file is the server's own certificate, so verification succeeds unless a test swaps the
    // file.
    void SetUp() override {
        ServicesFixture::SetUp();
        server = std::make_unique<testnet::Server>(*cert_);
        server->routes().Get(
            "/appInfo/mobileClient", [this](const httplib::Request& q, httplib::Response& s) {
                {
                    // The lock covers only the two records and is released before answer runs, so
                    // a slow answer does not hold it.
                    std::lock_guard lock(m);
                    queries.push_back(q.get_param_value("platform") + "|" + q.get_param_value("bundleId"));
                    target = q.target;
                }
                answer(s);
            });
        server->start();
        Pelicorn::RuntimeSettings rs;
        rs.settingsHost = "127.0.0.1:" + std::to_string(server->port());
        rs.appId = "com.example.ruttrack";
        rs.caFile = cert_->certFile;
        Pelicorn::RuntimeSettings::Set(rs);
    }
    // Raising stopping first lets an answer that is still sleeping or dripping end early. The
    // server goes next, while answer, m and queries still exist, because its handler reaches them
    // through this.
    void TearDown() override {
        stopping = true;
        server.reset();
        ServicesFixture::TearDown();
    }

    // Runs the fetch as the ads routine does, on the dispatcher, framing until it ends.
    int fetch(Platform p = Platform::Android) {
        bool done = false;
        // The routine captures nothing and takes what it needs as parameters, since a coroutine
        // keeps copies of its parameters in its frame but not of a lambda's captures. It reports
        // its end through the pointer to done.
        auto run = [](Pelicorn::AdSettings* s, Platform p, bool* done) -> rut::Routine {
            co_await s->GetAppSettings(p, Pelicorn::RuntimeSettings::Get().appId, {});
            *done = true;
        };
        Pelicorn::MainThreadDispatcher::Instance().startRoutine(run(&settings->adSettings, p, &done));
        int framesWaited = 0;
        EXPECT_TRUE(waitFor([&] {
            // Counts how often the condition is asked, so a result of 1 means the routine had
            // already ended at the first look.
            ++framesWaited;
            return done;
        }));
        return framesWaited;
    }
    // A failed fetch must leave the three Android ids as they were and log both the warning and
    // the error; why names the case in the output.
    void expectBackup(const std::string& why) {
        EXPECT_TRUE(logged("[TALLOWIN][WARN] Using backup app settings for Android.")) << why;
        EXPECT_TRUE(loggedContaining("[TALLOWIN][ERROR] Failed to get app settings for Android: ")) << why;
        EXPECT_EQ(settings->adSettings.AOS_IS_AdUnitID, "inter-1") << why;
        EXPECT_EQ(settings->adSettings.AOS_RV_AdUnitID, "reward-1") << why;
        EXPECT_EQ(settings->adSettings.AOS_BN_AdUnitID, "banner-1") << why;
        for (auto& l : log) {
            // Searches for the address without its port, so a line quoting the host with whatever
            // port the server got is caught too.
            EXPECT_EQ(l.text.find("127.0.0.1"), std::string::npos) << "the host is a setting: " << l.text;
            EXPECT_EQ(l.text.find("com.example.ruttrack"), std::string::npos) << l.text;
        }
    }

    static std::filesystem::path* dir_;
    static testnet::Certificate* cert_;
    static testnet::Certificate* stranger_;
    std::unique_ptr<testnet::Server> server;
    // Called from the server's handler, so a test replaces it before fetch() starts the request.
    std::function<void(httplib::Response&)> answer = [](httplib::Response& s) {
        s.set_content(kAnswer, "application/json");
    };
    std::mutex m;
    std::vector<std::string> queries;
    std::string target;
    // Atomic because TearDown() sets it while a handler may be reading it in its loop.
    std::atomic<bool> stopping{false};
};
std::filesystem::path* RemoteSettingsTest::dir_ = nullptr;
testnet::Certificate* RemoteSettingsTest::cert_ = nullptr;
testnet::Certificate* RemoteSettingsTest::stranger_ = nullptr;

TEST_F(RemoteSettingsTest, AnswerReplacesTheIdsOfThePlatform) {
    const int waited = fetch();
    EXPECT_GT(waited, 1) << "the request runs beside the frames";
    EXPECT_EQ(target, "/appInfo/mobileClient?platform=android&bundleId=com.example.ruttrack");
    const auto& a = settings->adSettings;
    EXPECT_EQ(a.AOS_IS_AdUnitID, "srv-inter");
    EXPECT_EQ(a.AOS_RV_AdUnitID, "srv-reward");
    EXPECT_EQ(a.AOS_BN_AdUnitID, "srv-banner");
    EXPECT_EQ(a.AOS_APS_AppID, "srv-aps");
    EXPECT_EQ(a.AOS_APS_BN_SlotID, "srv-aps-bn");
    EXPECT_EQ(a.AOS_PlayOnApiKey, "srv-playon");
    EXPECT_EQ(a.AOS_AdvertyApiKey, "srv-adverty");
    // The answer does carry a storeId, but an Android fetch must not write it to the iOS field.
    EXPECT_EQ(a.iOS_storeID, "");
    EXPECT_TRUE(logged("[TALLOWIN][DEBUG] App settings for Android downloaded successfully."));
    EXPECT_FALSE(loggedContaining("Using backup"));
}

TEST_F(RemoteSettingsTest, AMissingMemberEmptiesItsField) {
    answer = [](httplib::Response& s) {
        s.set_content(R"({"data": {"maxISAdUI": "x", "maxRVAdUI": "y"}})", "application/json");
    };
    fetch();
    EXPECT_EQ(settings->adSettings.AOS_IS_AdUnitID, "x");
    // The banner id was banner-1 before the fetch. An accepted answer without maxBNAdUI clears it
    // instead of keeping the old value, and hasBanner() follows.
    EXPECT_EQ(settings->adSettings.AOS_BN_AdUnitID, "");
    EXPECT_FALSE(settings->adSettings.hasBanner());
}

// The server gives the same good answer as for Android, yet the Android ids stay and the iOS ids
// remain empty: for Amazon the request is made but nothing is taken from it.
TEST_F(RemoteSettingsTest, AmazonAsksAsAmazonAndCopiesNothing) {
    fetch(Platform::Amazon);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0], "amazon|com.example.ruttrack");
    EXPECT_EQ(settings->adSettings.AOS_IS_AdUnitID, "inter-1");
    EXPECT_EQ(settings->adSettings.iOS_IS_AdUnitID, "");
}

TEST_F(RemoteSettingsTest, NotFoundGivesThePartsThreeLines) {
    answer = [](httplib::Response& s) { s.status = 404; };
    fetch();
    const int warn = indexOf("[TALLOWIN][WARN] Failed to get app settings for Android: NotFound");
    const int err = indexOf(
        "[TALLOWIN][ERROR] Failed to get app settings for Android: Failed to get app settings "
        "for Android: NotFound");
    const int backup = indexOf("[TALLOWIN][WARN] Using backup app settings for Android.");
    // Only the first index is compared with 0; each later line must lie beyond the one before,
    // which also proves that it was found.
    EXPECT_GE(warn, 0);
    EXPECT_GT(err, warn);
    EXPECT_GT(backup, err);
    expectBackup("404");
}

TEST_F(RemoteSettingsTest, EveryFaultTakesTheBackupPath) {
    // A null answer stands for the good kAnswer and a null arrange for unchanged settings. The
    // cases with a null answer therefore fail on the connection or the settings, not on the body.
    struct Case {
        const char* what;
        std::function<void(httplib::Response&)> answer;
        std::function<void()> arrange;
    };
    Case cases[] = {
        {"500", [](httplib::Response& s) { s.status = 500; }, nullptr},
        {"not JSON", [](httplib::Response& s) { s.set_content("<html>busy</html>", "text/html"); }, nullptr},
        {"JSON of the wrong shape",
         [](httplib::Response& s) { s.set_content(R"({"data": ["a", "b"]})", "application/json"); }, nullptr},
        {"a member of the wrong kind",
         [](httplib::Response& s) { s.set_content(R"({"data": {"maxISAdUI": 7}})", "application/json"); },
         nullptr},
        {"no data at all", [](httplib::Response& s) { s.set_content(R"([1, 2])", "application/json"); },
         nullptr},
        {"a body over the cap",
         [](httplib::Response& s) {
             // Well-formed JSON of the right shape, so only its size can fail it: 4096 letters
             // against the cap of 1024 bytes set below.
             s.set_content(R"({"data": {"maxISAdUI": ")" + std::string(4096, 'x') + "\"}}",
                           "application/json");
         },
         [] { Pelicorn::NetworkHelper::Defaults().maxBodyBytes = 1024; }},
        {"a slow server that drips bytes",
         [this](httplib::Response& s) {
             s.set_chunked_content_provider("application/json",
                                            [this](size_t offset, httplib::DataSink& sink) {
                                                // One byte every 50 ms would go on for about five
                                                // seconds, until the offset passes 100. Bytes keep
                                                // arriving, so it is the limit of 300 ms on the
                                                // whole request that must end it, after about six of
                                                // them.
                                                if (offset > 100 || stopping) {
                                                    sink.done();
                                                    return true;
                                                }
                                                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                                return sink.write(" ", 1);
                                            });
         },
         [] { Pelicorn::NetworkHelper::Defaults().totalTimeoutMs = 300; }},
        {"a certificate that does not verify", nullptr,
         [] {
             auto rs = Pelicorn::RuntimeSettings::Get();
             // The server still presents cert_, which this CA file does not vouch for.
             rs.caFile = stranger_->certFile;
             Pelicorn::RuntimeSettings::Set(rs);
         }},
        {"connection refused", nullptr,
         [] {
             auto rs = Pelicorn::RuntimeSettings::Get();
             rs.settingsHost = "127.0.0.1:" + std::to_string(testnet::closedPort());
             Pelicorn::RuntimeSettings::Set(rs);
         }},
        {"no host set", nullptr, [] { Pelicorn::RuntimeSettings::Set({}); }},
    };
    // The settings from SetUp(), with the live port and the right CA file. Each round restores
    // them and the request defaults before arrange runs, so one case's short time-out or wrong
    // certificate does not reach the next.
    const auto keep = Pelicorn::RuntimeSettings::Get();
    for (auto& c : cases) {
        log.clear();
        Pelicorn::NetworkHelper::Defaults() = rut::HttpRequest{};
        Pelicorn::RuntimeSettings::Set(keep);
        answer =
            c.answer ? c.answer : [](httplib::Response& s) { s.set_content(kAnswer, "application/json"); };
        if (c.arrange) c.arrange();
        fetch();
        expectBackup(c.what);
    }
}

TEST_F(RemoteSettingsTest, TimeOutTakesTheBackupPath) {
    answer = [this](httplib::Response& s) {
        // Sends nothing for up to 100 times 20 ms, two seconds, well past the 200 ms limit set
        // below. Checking stopping keeps TearDown() from waiting out the rest.
        for (int i = 0; i < 100 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.set_content(kAnswer, "application/json");
    };
    Pelicorn::NetworkHelper::Defaults().totalTimeoutMs = 200;
    fetch();
    expectBackup("time-out");
    EXPECT_TRUE(loggedContaining("Timeout"));
}

TEST(UriHelperTest, QueryKeysJoinAndEscape) {
    using Pelicorn::UriHelper;
    EXPECT_EQ(UriHelper::AddQuery("https://h/p", "a", "1"), "https://h/p?a=1");
    // A query mark already at the end is used as it is, with no second mark and no ampersand.
    EXPECT_EQ(UriHelper::AddQuery("https://h/p?", "a", "1"), "https://h/p?a=1");
    EXPECT_EQ(UriHelper::AddQuery("https://h/p?a=1", "b", "2"), "https://h/p?a=1&b=2");
    // Left unescaped, the ampersand would begin a second key and the hash would cut off the rest
    // as a fragment.
    EXPECT_EQ(UriHelper::AddQuery("https://h/p", "bundleId", "x&admin=1 #"),
              "https://h/p?bundleId=x%26admin%3D1%20%23");
    // Slashes on both sides of the joint become one, while the trailing slash of the last part, in
    // the next check, is kept.
    EXPECT_EQ(UriHelper::AddPath("https://h/", "/appInfo/mobileClient"), "https://h/appInfo/mobileClient");
    EXPECT_EQ(UriHelper::AddPaths("https://h", {"a", "b/"}), "https://h/a/b/");
    // A host without a scheme gets https; one that names its scheme keeps it and loses only the
    // trailing slash.
    EXPECT_EQ(Pelicorn::RuntimeSettings::BaseUrl("h.example:8443"), "https://h.example:8443");
    EXPECT_EQ(Pelicorn::RuntimeSettings::BaseUrl("http://127.0.0.1:9/"), "http://127.0.0.1:9");
}

}  // namespace
