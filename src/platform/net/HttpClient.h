#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rut {

// What went wrong with a request, as far as a caller needs to tell the cases apart. Messages never
// carry the address asked for: hosts are settings and stay out of logs.
enum class HttpError {
    None,
    BadUrl,            // not an http(s) address we can parse
    PlainHttpRefused,  // http:// to anything but this machine
    Connect,           // refused, unreachable, name not resolved
    Timeout,           // connect or total time-out
    TooLarge,          // the body passed the size cap
    Certificate,       // the peer's certificate did not verify (or TLS failed)
    TooManyRedirects,
    Cancelled,
    Other,
};
const char* httpErrorName(HttpError e);

struct HttpRequest {
    std::string url;
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    size_t maxBodyBytes = 1 << 20;
    int maxRedirects = 3;
    // Extra certificate authorities to trust, a PEM file (a test server's own certificate, a
    // publisher's private one). Empty: the system's store only. Verification is never switched off.
    std::string caFile;
    std::vector<std::string> headers;  // "Name: value"
};

struct HttpResponse {
    HttpError error = HttpError::None;
    std::string message;  // why it failed, without the address
    long status = 0;      // the last HTTP status seen (0 when no answer came)
    std::string body;
    // True when an answer came and its status is 2xx.
    bool isSuccessStatus() const { return error == HttpError::None && status >= 200 && status < 300; }
};

// The .NET-style name of a status code ("NotFound", "InternalServerError"), or the number as text.
std::string httpStatusName(long status);

// Whether an address names this machine (localhost, 127.0.0.0/8, ::1); plain http is allowed only
// there.
bool isLoopbackHost(const std::string& host);

// Shared between a caller and the worker doing its request.
class CancellationToken {
public:
    CancellationToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { flag_->store(true); }
    bool cancelled() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// One request in flight. done() turns true on the worker once the response is complete; the
// response must only be read after that (a routine waits with `until([t] { return t->done(); })`).
class HttpTask {
public:
    bool done() const { return done_.load(std::memory_order_acquire); }
    const HttpResponse& response() const { return response_; }
    void cancel() const { token_.cancel(); }

private:
    friend class HttpClient;
    HttpRequest request_;
    CancellationToken token_;
    HttpResponse response_;
    std::function<void(std::function<void()>)> post_;
    std::function<void(const HttpResponse&)> onDone_;
    std::atomic<bool> done_{false};
};

// HTTP(S) GET on libcurl, run on worker threads so no frame ever waits for the network. HTTPS
// checks the peer's certificate and host name; plain http is refused except to loopback (also on
// every redirect, which is followed by hand for that reason).
class HttpClient {
public:
    explicit HttpClient(int workers = 2);
    ~HttpClient();  // cancels what is in flight and joins the workers
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The one client of the process.
    static HttpClient& shared();

    std::shared_ptr<HttpTask> get(HttpRequest request, CancellationToken token = {});
    // The same, and `onDone` runs with the response through `post` (for example a main-thread
    // queue's enqueue), so the caller hears back on its own thread.
    std::shared_ptr<HttpTask> get(HttpRequest request, CancellationToken token,
                                  std::function<void(std::function<void()>)> post,
                                  std::function<void(const HttpResponse&)> onDone);

    // Runs a request on the calling thread (the workers' body; tools and tests).
    static HttpResponse perform(const HttpRequest& request, const CancellationToken& token,
                                const std::atomic<bool>* shuttingDown = nullptr);

private:
    // The transfer library's one-time set-up, done on the thread that makes the first client.
    static void initTransfers();
    void workerLoop();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<HttpTask>> queue_;
    std::vector<std::thread> workers_;
    std::atomic<bool> stopping_{false};
};

}  // namespace rut
