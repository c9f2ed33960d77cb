#include <emscripten/fetch.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpClient.h"

// The transfer on the browser's fetch (emscripten's, synchronous on the client's worker thread, so
// the client around it is the desktop's): the same checks before a request, the same errors after.
namespace rut {

namespace {

// Scheme and host of an absolute address; false where it is not one.
bool splitUrl(const std::string& url, std::string& scheme, std::string& host) {
    const auto colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
    std::string_view rest = std::string_view(url).substr(colon + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) return false;
        host = std::string(rest.substr(0, close + 1));
    } else {
        host = std::string(rest.substr(0, rest.find(':')));
    }
    return !host.empty() && host.find_first_of(" \t\r\n") == std::string::npos;
}

HttpError checkUrl(const std::string& url, std::string& why) {
    std::string scheme, host;
    if (!splitUrl(url, scheme, host) || (scheme != "https" && scheme != "http")) {
        why = "not an http or https address";
        return HttpError::BadUrl;
    }
    if (scheme == "http" && !isLoopbackHost(host)) {
        why = "plain http is refused for addresses other than this machine";
        return HttpError::PlainHttpRefused;
    }
    return HttpError::None;
}

}  // namespace

void HttpClient::initTransfers() {}

HttpResponse HttpClient::perform(const HttpRequest& request, const CancellationToken& token,
                                 const std::atomic<bool>* shuttingDown) {
    HttpResponse r;
    if (token.cancelled() || (shuttingDown && shuttingDown->load())) {
        r.error = HttpError::Cancelled;
        r.message = "cancelled";
        return r;
    }
    if (HttpError e = checkUrl(request.url, r.message); e != HttpError::None) {
        r.error = e;
        return r;
    }
    // The browser follows redirects itself and never from https down to http on an https page;
    // the header list is name, value, name, value, ..., null.
    std::vector<std::string> parts;
    for (const auto& h : request.headers) {
        const auto c = h.find(':');
        if (c == std::string::npos) continue;
        const auto v = h.find_first_not_of(' ', c + 1);
        parts.push_back(h.substr(0, c));
        parts.push_back(v == std::string::npos ? std::string() : h.substr(v));
    }
    std::vector<const char*> headers;
    for (const auto& p : parts) headers.push_back(p.c_str());
    headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes =
        EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1L, request.totalTimeoutMs));
    attr.requestHeaders = headers.size() > 1 ? headers.data() : nullptr;
    const auto start = std::chrono::steady_clock::now();
    emscripten_fetch_t* f = emscripten_fetch(&attr, request.url.c_str());
    const long elapsedMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
    if (!f) {
        r.error = HttpError::Other;
        r.message = "the browser refused the request";
        return r;
    }
    r.status = f->status;
    if (token.cancelled() || (shuttingDown && shuttingDown->load())) {
        r.error = HttpError::Cancelled;
        r.message = "cancelled";
    } else if (f->status == 0) {
        // The browser tells no more than "no answer": a refused or blocked connection, a name not
        // found, or the time running out.
        r.error = elapsedMs + 50 >= request.totalTimeoutMs ? HttpError::Timeout : HttpError::Connect;
        r.message =
            r.error == HttpError::Timeout ? "timed out" : "no answer (refused, unreachable or blocked)";
    } else if (static_cast<size_t>(f->numBytes) > request.maxBodyBytes) {
        r.error = HttpError::TooLarge;
        r.message = "the body is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    } else {
        r.body.assign(f->data, static_cast<size_t>(f->numBytes));
    }
    emscripten_fetch_close(f);
    return r;
}

}  // namespace rut
