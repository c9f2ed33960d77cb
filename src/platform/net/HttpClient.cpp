/*
 * Runs requests on a small pool of worker threads. get wraps a request in a shared HttpTask and
 * queues it; a worker takes it, performs it outside the lock, stores the response, then raises the
 * done flag and hands the callback to post or calls it directly. The mutex guards the queue, while
 * the done flag is what makes a response readable on another thread. Destroying the client ends
 * queued requests as cancelled and joins the workers.
 */
#include "platform/net/HttpClient.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace rut {

// There is no default case, so a compiler can warn when an enumerator is added without a name. The
// "?" is reached only by a value outside the enum.
const char* httpErrorName(HttpError e) {
    switch (e) {
        case HttpError::None:
            return "None";
        case HttpError::BadUrl:
            return "BadUrl";
        case HttpError::PlainHttpRefused:
            return "PlainHttpRefused";
        case HttpError::Connect:
            return "Connect";
        case HttpError::Timeout:
            return "Timeout";
        case HttpError::TooLarge:
            return "TooLarge";
        case HttpError::Certificate:
            return "Certificate";
        case HttpError::TooManyRedirects:
            return "TooManyRedirects";
        case HttpError::Cancelled:
            return "Cancelled";
        case HttpError::Other:
            return "Other";
    }
    return "?";
}

std::string httpStatusName(long status) {
    static const std::map<long, const char*> names = {
        {100, "Continue"},
        {101, "SwitchingProtocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "NonAuthoritativeInformation"},
        {204, "NoContent"},
        {205, "ResetContent"},
        {206, "PartialContent"},
        {300, "Ambiguous"},
        {301, "Moved"},
        {302, "Redirect"},
        {303, "RedirectMethod"},
        {304, "NotModified"},
        {305, "UseProxy"},
        {307, "TemporaryRedirect"},
        {308, "PermanentRedirect"},
        {400, "BadRequest"},
        {401, "Unauthorized"},
        {402, "PaymentRequired"},
        {403, "Forbidden"},
        {404, "NotFound"},
        {405, "MethodNotAllowed"},
        {406, "NotAcceptable"},
        {407, "ProxyAuthenticationRequired"},
        {408, "RequestTimeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "LengthRequired"},
        {412, "PreconditionFailed"},
        {413, "RequestEntityTooLarge"},
        {414, "RequestUriTooLong"},
        {415, "UnsupportedMediaType"},
        {416, "RequestedRangeNotSatisfiable"},
        {417, "ExpectationFailed"},
        {421, "MisdirectedRequest"},
        {422, "UnprocessableEntity"},
        {423, "Locked"},
        {424, "FailedDependency"},
        {426, "UpgradeRequired"},
        {428, "PreconditionRequired"},
        {429, "TooManyRequests"},
        {431, "RequestHeaderFieldsTooLarge"},
        {451, "UnavailableForLegalReasons"},
        {500, "InternalServerError"},
        {501, "NotImplemented"},
        {502, "BadGateway"},
        {503, "ServiceUnavailable"},
        {504, "GatewayTimeout"},
        {505, "HttpVersionNotSupported"},
        {507, "InsufficientStorage"},
        {508, "LoopDetected"},
        {511, "NetworkAuthenticationRequired"},
    };
    auto it = names.find(status);
    // A code without an entry comes back as its number: 404 gives "NotFound", 418 gives "418".
    return it != names.end() ? it->second : std::to_string(status);
}

// Judges the text alone and resolves no names, so any host name other than localhost is not
// loopback.
bool isLoopbackHost(const std::string& hostIn) {
    std::string host = hostIn;
    std::transform(host.begin(), host.end(), host.begin(), ::tolower);
    // An IPv6 host in a URL is written in brackets, so "[::1]" has to become "::1" before
    // comparing.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

HttpClient::HttpClient(int workers) {
    // Has to precede the workers, which may start a transfer as soon as they exist. At least one
    // worker is made even for 0 or less, or queued requests would never run.
    initTransfers();
    for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { workerLoop(); });
}

HttpClient::~HttpClient() {
    {
        // Set under the mutex so that a worker cannot check the condition, miss the change and
        // then sleep through the notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
}

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

std::shared_ptr<HttpTask> HttpClient::get(HttpRequest request, CancellationToken token) {
    return get(std::move(request), std::move(token), {}, {});
}

std::shared_ptr<HttpTask> HttpClient::get(HttpRequest request, CancellationToken token,
                                          std::function<void(std::function<void()>)> post,
                                          std::function<void(const HttpResponse&)> onDone) {
    auto task = std::make_shared<HttpTask>();
    // The task is filled in completely before it is queued, because a worker may take it the
    // moment the lock is released.
    task->request_ = std::move(request);
    task->token_ = std::move(token);
    task->post_ = std::move(post);
    task->onDone_ = std::move(onDone);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(task);
    }
    wake_.notify_one();
    return task;
}

void HttpClient::workerLoop() {
    for (;;) {
        std::shared_ptr<HttpTask> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Checked before the queue, so stopping does not first work through what is waiting.
            // The first worker to get here empties the queue and the others find nothing left.
            if (stopping_) {
                // Unstarted requests end as cancelled; nobody is left to hear back.
                for (auto& t : queue_) {
                    t->response_.error = HttpError::Cancelled;
                    t->response_.message = "cancelled";
                    t->done_.store(true, std::memory_order_release);
                }
                queue_.clear();
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task->response_ = perform(task->request_, task->token_, &stopping_);
        // The release store pairs with the acquire in done(): whoever sees true also sees the
        // whole response. It comes before the callback, so a polling caller may notice the end
        // before onDone has run.
        task->done_.store(true, std::memory_order_release);
        if (task->onDone_ && !stopping_) {
            if (task->post_)
                task->post_([task] { task->onDone_(task->response_); });
            else
                task->onDone_(task->response_);
        }
    }
}

}  // namespace rut
