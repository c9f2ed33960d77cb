/*
 * Runs a GET on a curl easy handle and follows redirects by hand. perform loops once per hop: it
 * checks the address, works out the time left, makes a fresh handle, transfers, and then returns
 * or moves on to the redirect target. While curl runs, onBody and onProgress share a Transfer on
 * perform's stack, which caps the body and carries cancellation; classify then turns curl's code
 * into an HttpError. Since each hop goes through the same loop, a redirect target gets the same
 * address check as the first request, and the hops share a single deadline.
 */
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/net/HttpClient.h"

// The transfer itself on libcurl; the client around it is HttpClient.cpp.
namespace rut {

namespace {

// Shared by initTransfers and perform, so curl's global setup runs once, whichever is called
// first.
std::once_flag g_curlInit;

struct Transfer {
    std::string* body;
    size_t cap;
    bool overCap = false;
    const CancellationToken* token;
    const std::atomic<bool>* shuttingDown;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The cap is inclusive: with cap 10 and 8 bytes held, a chunk of 2 is kept and one of 3 stops
    // the transfer. overCap records the cause, since curl itself reports just a write error.
    if (t->body->size() + n > t->cap) {
        t->overCap = true;
        return 0;  // curl stops with a write error
    }
    t->body->append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // A non-zero return makes curl end with CURLE_ABORTED_BY_CALLBACK, which classify maps to
    // Cancelled. shuttingDown may be null.
    const bool stop = t->token->cancelled() || (t->shuttingDown && t->shuttingDown->load());
    return stop ? 1 : 0;
}

struct UrlParts {
    std::string scheme, host;
};

bool splitUrl(const std::string& url, UrlParts& out) {
    CURLU* u = curl_url();
    if (!u) return false;
    // With no flags curl guesses no scheme, so a bare host name fails here. After a failure the
    // later calls are skipped and their pointers stay null, which curl_free accepts.
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* scheme = nullptr;
    char* host = nullptr;
    if (ok) ok = curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    if (ok) ok = curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        out.scheme = scheme;
        out.host = host;
        std::transform(out.scheme.begin(), out.scheme.end(), out.scheme.begin(), ::tolower);
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(u);
    return ok;
}

// Whether `url` may be fetched at all; fills `why` when not.
HttpError checkUrl(const std::string& url, std::string& why) {
    UrlParts p;
    if (!splitUrl(url, p) || (p.scheme != "https" && p.scheme != "http")) {
        why = "not an http or https address";
        return HttpError::BadUrl;
    }
    if (p.scheme == "http" && !isLoopbackHost(p.host)) {
        why = "plain http is refused for addresses other than this machine";
        return HttpError::PlainHttpRefused;
    }
    return HttpError::None;
}

HttpError classify(CURLcode c, bool overCap) {
    switch (c) {
        case CURLE_OK:
            return HttpError::None;
        case CURLE_WRITE_ERROR:
            return overCap ? HttpError::TooLarge : HttpError::Other;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpError::TooLarge;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::Timeout;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpError::Connect;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return HttpError::Certificate;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpError::Cancelled;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return HttpError::BadUrl;
        default:
            return HttpError::Other;
    }
}

}  // namespace

void HttpClient::initTransfers() {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResponse HttpClient::perform(const HttpRequest& request, const CancellationToken& token,
                                 const std::atomic<bool>* shuttingDown) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    HttpResponse r;
    using Clock = std::chrono::steady_clock;
    // Set once for all hops: with 30000 ms in total and 12000 spent on the first hop, the second
    // gets about 18000.
    const auto deadline = Clock::now() + std::chrono::milliseconds(request.totalTimeoutMs);
    std::string url = request.url;
    for (int hop = 0;; ++hop) {
        if (token.cancelled()) {
            r.error = HttpError::Cancelled;
            r.message = "cancelled";
            return r;
        }
        if (HttpError e = checkUrl(url, r.message); e != HttpError::None) {
            r.error = e;
            return r;
        }
        const long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // Zero must not reach CURLOPT_TIMEOUT_MS, where it means no limit.
        if (left <= 0) {
            r.error = HttpError::Timeout;
            r.message = curl_easy_strerror(CURLE_OPERATION_TIMEDOUT);
            return r;
        }
        CURL* c = curl_easy_init();
        if (!c) {
            r.error = HttpError::Other;
            r.message = "the HTTP client could not start";
            return r;
        }
        // onBody appends, so the body of the previous redirect has to go first; the cap then
        // counts afresh for this hop.
        r.body.clear();
        Transfer t{&r.body, request.maxBodyBytes, false, &token, shuttingDown};
        curl_slist* headers = nullptr;
        for (auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!request.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
        // Loopback requests go direct even where the environment names a proxy, which would take
        // localhost to mean itself.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(request.connectTimeoutMs, left));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, left);
        // Stops early when the server announces too long a body; onBody catches one whose length
        // was not announced.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        // Progress callbacks are off by default, and without them a cancel would go unnoticed
        // during the transfer.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(c, CURLOPT_USERAGENT, "ruttrack");
        if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        const CURLcode code = curl_easy_perform(c);
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        std::string next;
        // With following switched off, curl still resolves Location to a full address. The string
        // belongs to the handle, so it is copied before the cleanup below.
        if (code == CURLE_OK && status >= 300 && status < 400 &&
            curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            next = location;
        curl_slist_free_all(headers);
        curl_easy_cleanup(c);
        r.status = status;
        if (code != CURLE_OK) {
            r.error = classify(code, t.overCap);
            r.message = r.error == HttpError::TooLarge
                            ? "the body is larger than " + std::to_string(request.maxBodyBytes) + " bytes"
                            : curl_easy_strerror(code);
            r.body.clear();
            return r;
        }
        // A 3xx without a target, such as 304, ends here as an ordinary response, and so does a
        // 404: the HTTP status alone sets no error.
        if (next.empty()) return r;
        // A maxRedirects of 5 allows six requests, and a redirect from the sixth fails; with 0 the
        // first redirect fails.
        if (hop >= request.maxRedirects) {
            r.error = HttpError::TooManyRedirects;
            r.message = "more than " + std::to_string(request.maxRedirects) + " redirects";
            r.body.clear();
            return r;
        }
        url = next;
    }
}

}  // namespace rut
