/*
 * Runs HttpClient against a real server on the loopback interface and checks the error, status and
 * body that each request ends with. The fixture makes its certificates once for the suite and
 * starts a new HTTPS server for each test, with routes that answer, fail, stall, redirect or send
 * too much. Tests take a ready request from the fixture, change the one setting under test and
 * pass it to the blocking perform call or to the task and callback forms of get. Slow routes share
 * two atomics with the test thread: one tells them to stop, the other counts the bytes sent.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/net/LoopbackHttps.h"

using rut::CancellationToken;
using rut::HttpClient;
using rut::HttpError;
using rut::HttpRequest;
using rut::HttpResponse;

namespace {

// Certificates are shared by the whole suite because making each one runs the openssl program. The
// server and its counters belong to a single test, so no test sees another's traffic.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::filesystem::path(testnet::freshDir("rut-http"));
        cert_ = new testnet::Certificate(testnet::makeCertificate(*dir_, "loopback"));
        // Covers the same host names as cert_ but has its own key, so a client that trusts only
        // this one fails on trust and not on the name.
        stranger_ = new testnet::Certificate(testnet::makeCertificate(*dir_, "stranger"));
        wrongName_ =
            new testnet::Certificate(testnet::makeCertificate(*dir_, "elsewhere", "DNS:elsewhere.test"));
    }
    static void TearDownTestSuite() {
        // The directory is removed while dir_ still points to its path; the delete has to come
        // after.
        std::filesystem::remove_all(*dir_);
        delete dir_;
        delete cert_;
        delete stranger_;
        delete wrongName_;
    }

    void SetUp() override {
        server_ = std::make_unique<testnet::Server>(*cert_);
        auto& r = server_->routes();
        // Echoes the who parameter, so a test can tell from the body that its own query reached
        // the server.
        r.Get("/ok", [](const httplib::Request& q, httplib::Response& s) {
            s.set_content("{\"hello\":\"" + q.get_param_value("who") + "\"}", "application/json");
        });
        r.Get("/missing", [](const httplib::Request&, httplib::Response& s) { s.status = 404; });
        r.Get("/broken", [](const httplib::Request&, httplib::Response& s) {
            s.status = 500;
            s.set_content("oops", "text/plain");
        });
        // The 64 KiB body goes out with its length in the headers, four times the 16 KiB cap used
        // below, so the client can refuse it early.
        r.Get("/big", [](const httplib::Request&, httplib::Response& s) {
            s.set_content(std::string(64 * 1024, 'x'), "text/plain");
        });
        // No length announced: the cap has to act while the bytes arrive.
        r.Get("/bigchunked", [](const httplib::Request&, httplib::Response& s) {
            s.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                std::string block(4096, 'y');
                // Blocks go out at offsets 0, 4096 and so on up to 262144, which makes 65 blocks
                // or 266240 bytes, far past the 16 KiB cap.
                if (offset > 256 * 1024) {
                    sink.done();
                    return true;
                }
                return sink.write(block.data(), block.size());
            });
        });
        // One byte at a time, slowly, for longer than any test waits.
        r.Get("/drip", [this](const httplib::Request&, httplib::Response& s) {
            s.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                // Left alone, this sends 201 bytes at 50 ms each, about ten seconds. The stopping_
                // check ends it early so that the server can shut down.
                if (offset > 200 || stopping_) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // A failed write means the client has gone. Returning before the increment keeps
                // dripped_ a count of accepted bytes only.
                if (!sink.write("x", 1)) return false;
                ++dripped_;
                return true;
            });
        });
        r.Get("/silent", [this](const httplib::Request&, httplib::Response& s) {
            // Stays silent for up to 100 x 20 ms, or two seconds. Sleeping in short steps lets the
            // handler notice stopping_ quickly.
            for (int i = 0; i < 100 && !stopping_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            s.set_content("late", "text/plain");
        });
        r.Get("/loop", [](const httplib::Request&, httplib::Response& s) { s.set_redirect("/loop"); });
        r.Get("/hop", [](const httplib::Request&, httplib::Response& s) { s.set_redirect("/ok?who=hop"); });
        r.Get("/tohttp", [](const httplib::Request&, httplib::Response& s) {
            // The target lies in a range reserved for documentation, so no real host stands behind
            // it.
            s.set_redirect("http://192.0.2.1/settings");
        });
        server_->start();
    }
    void TearDown() override {
        // Must be set before the server goes: its destructor joins the server thread, which would
        // otherwise wait for slow handlers to finish. The handlers also use this fixture's
        // members, so the server is destroyed here while those are still alive.
        stopping_ = true;
        server_.reset();
    }

    // Trusts exactly the certificate the fixture's server presents. The timeouts bound a hung
    // test, and callers override single fields of the returned copy.
    HttpRequest request(const std::string& path) {
        HttpRequest q;
        q.url = server_->base() + path;
        q.caFile = cert_->certFile;
        q.connectTimeoutMs = 2000;
        q.totalTimeoutMs = 10000;
        return q;
    }

    static std::filesystem::path* dir_;
    static testnet::Certificate* cert_;
    static testnet::Certificate* stranger_;
    static testnet::Certificate* wrongName_;
    std::unique_ptr<testnet::Server> server_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> dripped_{0};  // bytes /drip has sent
};
std::filesystem::path* HttpClientTest::dir_ = nullptr;
testnet::Certificate* HttpClientTest::cert_ = nullptr;
testnet::Certificate* HttpClientTest::stranger_ = nullptr;
testnet::Certificate* HttpClientTest::wrongName_ = nullptr;

TEST_F(HttpClientTest, TrustedLoopbackServerAnswersWithStatusAndBody) {
    HttpResponse r = HttpClient::perform(request("/ok?who=me"), {});
    EXPECT_EQ(r.error, HttpError::None) << r.message;
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.isSuccessStatus());
    EXPECT_EQ(r.body, "{\"hello\":\"me\"}");
}

// A 404 or 500 is a completed exchange, so error stays None and only the status tells the caller
// that the request was turned down.
TEST_F(HttpClientTest, ErrorStatusesAreAnswersNotFailures) {
    struct Case {
        const char* path;
        long status;
        const char* name;
    } cases[] = {{"/missing", 404, "NotFound"}, {"/broken", 500, "InternalServerError"}};
    for (auto& c : cases) {
        HttpResponse r = HttpClient::perform(request(c.path), {});
        EXPECT_EQ(r.error, HttpError::None) << c.path;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_FALSE(r.isSuccessStatus()) << c.path;
        EXPECT_EQ(rut::httpStatusName(r.status), c.name);
    }
}

TEST_F(HttpClientTest, FaultsEndInTheirOwnErrorWithoutNamingTheAddress) {
    struct Case {
        const char* what;
        HttpRequest q;
        HttpError want;
    };
    auto slow = request("/silent");
    slow.totalTimeoutMs = 300;
    // A byte arrives about every 50 ms, so a limit on idle time alone would not trip. Only the 400
    // ms total can end this request, after roughly eight bytes.
    auto drip = request("/drip");
    drip.totalTimeoutMs = 400;
    auto big = request("/big");
    big.maxBodyBytes = 16 * 1024;
    auto bigChunked = request("/bigchunked");
    bigChunked.maxBodyBytes = 16 * 1024;
    auto untrusted = request("/ok");
    untrusted.caFile = stranger_->certFile;
    auto refused = request("/ok");
    refused.url = "https://127.0.0.1:" + std::to_string(testnet::closedPort()) + "/ok";
    auto loop = request("/loop");
    auto toHttp = request("/tohttp");
    auto plain = request("/ok");
    plain.url = "http://192.0.2.1/ok";
    auto ftp = request("/ok");
    ftp.url = "ftp://127.0.0.1/ok";
    Case cases[] = {
        {"no answer within the total time", slow, HttpError::Timeout},
        {"a server that drips bytes", drip, HttpError::Timeout},
        {"a body over the cap, announced", big, HttpError::TooLarge},
        {"a body over the cap, chunked", bigChunked, HttpError::TooLarge},
        {"a certificate nobody vouches for", untrusted, HttpError::Certificate},
        {"connection refused", refused, HttpError::Connect},
        {"a redirect loop", loop, HttpError::TooManyRedirects},
        {"a redirect to plain http elsewhere", toHttp, HttpError::PlainHttpRefused},
        {"plain http elsewhere", plain, HttpError::PlainHttpRefused},
        {"another scheme", ftp, HttpError::BadUrl},
    };
    for (auto& c : cases) {
        HttpResponse r = HttpClient::perform(c.q, {});
        EXPECT_EQ(r.error, c.want) << c.what << ": " << rut::httpErrorName(r.error) << " " << r.message;
        // Some of these requests have already received bytes when they fail, such as the drip and
        // the chunked body; the partial data must not reach the caller.
        EXPECT_TRUE(r.body.empty()) << c.what;
        EXPECT_FALSE(r.message.empty()) << c.what;
        EXPECT_EQ(r.message.find("127.0.0.1"), std::string::npos) << c.what << ": " << r.message;
        EXPECT_EQ(r.message.find("192.0.2.1"), std::string::npos) << c.what << ": " << r.message;
    }
}

TEST_F(HttpClientTest, CertificateForAnotherNameDoesNotVerify) {
    testnet::Server other(*wrongName_);
    other.routes().Get(
        "/ok", [](const httplib::Request&, httplib::Response& s) { s.set_content("{}", "text/plain"); });
    other.start();
    HttpRequest q = request("/ok");
    q.url = other.base() + "/ok";
    // The client trusts this very certificate, so the only thing left to fail is the host name,
    // which the certificate does not cover.
    q.caFile = wrongName_->certFile;
    EXPECT_EQ(HttpClient::perform(q, {}).error, HttpError::Certificate);
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithinTheLimit) {
    HttpResponse r = HttpClient::perform(request("/hop"), {});
    EXPECT_EQ(r.error, HttpError::None) << r.message;
    EXPECT_EQ(r.body, "{\"hello\":\"hop\"}");
    auto none = request("/hop");
    // With a limit of zero even the single redirect from /hop is one too many.
    none.maxRedirects = 0;
    EXPECT_EQ(HttpClient::perform(none, {}).error, HttpError::TooManyRedirects);
}

TEST(HttpClientPlain, PlainHttpIsAllowedToLoopbackOnly) {
    testnet::Server plain;
    plain.routes().Get(
        "/ok", [](const httplib::Request&, httplib::Response& s) { s.set_content("plain", "text/plain"); });
    plain.start();
    for (const char* host : {"127.0.0.1", "localhost"}) {
        HttpRequest q;
        q.url = plain.base(host) + "/ok";
        HttpResponse r = HttpClient::perform(q, {});
        EXPECT_EQ(r.error, HttpError::None) << host << " " << r.message;
        EXPECT_EQ(r.body, "plain") << host;
    }
    // The whole 127 block counts as loopback, case is ignored and IPv6 may come with or without
    // brackets. A name that merely begins with localhost does not count, nor does an empty one.
    struct Case {
        const char* host;
        bool loopback;
    } cases[] = {{"localhost", true},    {"LOCALHOST", true},  {"127.0.0.1", true},
                 {"127.8.9.10", true},   {"::1", true},        {"[::1]", true},
                 {"10.0.0.1", false},    {"128.0.0.1", false}, {"localhost.example", false},
                 {"example.org", false}, {"", false}};
    for (auto& c : cases) EXPECT_EQ(rut::isLoopbackHost(c.host), c.loopback) << c.host;
}

TEST_F(HttpClientTest, CancellingStopsARequestInFlight) {
    CancellationToken token;
    auto q = request("/drip");
    auto task = HttpClient::shared().get(q, token);
    // In flight: the server has begun sending the body.
    for (int i = 0; i < 1000 && dripped_ < 2 && !task->done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(dripped_, 2) << "the request never started";
    // The request must still be running here, or the cancel below would prove nothing.
    ASSERT_FALSE(task->done());
    task->cancel();
    for (int i = 0; i < 1000 && !task->done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(task->done());
    EXPECT_EQ(task->response().error, HttpError::Cancelled);
    // The connection is gone: the server's next few bytes find no reader and it stops.
    const int sent = dripped_;
    // An open connection would carry about twelve more bytes in 600 ms. The allowance of three
    // covers bytes already on their way when the client hung up.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_LE(dripped_, sent + 3);
    // Cancelled before it starts: no request is made at all.
    CancellationToken early;
    early.cancel();
    EXPECT_EQ(HttpClient::perform(request("/ok"), early).error, HttpError::Cancelled);
}

TEST_F(HttpClientTest, ResultIsHandedBackThroughThePoster) {
    std::mutex m;
    std::vector<std::function<void()>> posted;
    std::atomic<bool> heard{false};
    std::thread::id heardOn;
    // Declared after the variables its callbacks capture by reference, so it is destroyed before
    // them.
    HttpClient client(1);
    client.get(
        request("/ok?who=queue"), {},
        [&](std::function<void()> fn) {
            // The poster may be called from the client's worker while this thread polls the list,
            // so both sides take the lock.
            std::lock_guard lock(m);
            posted.push_back(std::move(fn));
        },
        [&](const HttpResponse& r) {
            EXPECT_EQ(r.body, "{\"hello\":\"queue\"}");
            heardOn = std::this_thread::get_id();
            heard = true;
        });
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard lock(m);
            if (!posted.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(heard);  // nothing runs on the worker itself
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(m);
        // Taken out under the lock but run after it is released, so the callback does not execute
        // with the mutex held.
        run.swap(posted);
    }
    ASSERT_EQ(run.size(), 1u);
    run[0]();
    EXPECT_TRUE(heard);
    // Running the posted function calls the callback on the thread that runs it, here the test's
    // own.
    EXPECT_EQ(heardOn, std::this_thread::get_id());
}

}  // namespace
