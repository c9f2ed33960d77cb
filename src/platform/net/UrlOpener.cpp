/*
 * Checks a link's text, records the request, then hands the link to a replaceable callback. The
 * callback and the record live in one function-local static, and each access to them takes its
 * mutex. The record is written before the callback runs, so it covers refused links but says
 * nothing of a callback that failed.
 */
#include "platform/net/UrlOpener.h"

#include <cctype>
#include <mutex>

#include "platform/core/Log.h"

namespace rut {

namespace {

struct State {
    std::mutex mutex;
    UrlOpener::SystemOpener opener;
    UrlOpener::Record last;
};
State& state() {
    static State s;
    return s;
}

}  // namespace

bool UrlOpener::isAllowed(const std::string& url, std::string& why) {
    if (url.size() > 2048) {
        why = "the link is too long";
        return false;
    }
    // Read as unsigned, bytes from 0x80 up lie above the control range and pass; as negative chars
    // they would be refused.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`') {
            why = "the link holds characters a link may not";
            return false;
        }
    }
    std::string scheme;
    const auto colon = url.find(':');
    if (colon != std::string::npos)
        for (size_t i = 0; i < colon; ++i)
            scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    // Without a colon the scheme stays empty and the first test already fails, so compare is not
    // reached with npos, which would throw.
    if (scheme != "https" || url.compare(colon, 3, "://") != 0) {
        why = "only https: links open";
        return false;
    }
    const size_t hostStart = colon + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    const std::string authority =
        url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    // Text before an '@' is user information, not the host: in a@b the host is b, whatever a looks
    // like.
    if (authority.empty() || authority.find('@') != std::string::npos || authority[0] == '-') {
        why = "the link names no host";
        return false;
    }
    return true;
}

bool UrlOpener::open(const std::string& url) {
    std::string why;
    const bool allowed = isAllowed(url, why);
    SystemOpener opener;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.last.url = url;
        s.last.refused = !allowed;
        ++s.last.count;
        // Copied so that the callback runs outside the lock; it may then call back into UrlOpener
        // without a deadlock.
        opener = s.opener;
    }
    if (!allowed) {
        Log::warning("Not opening " + Log::quote(url) + ": " + why);
        return false;
    }
    if (!opener) {
        Log::diagnostic("Open URL: " + Log::quote(url) + " (no system opener here; noted only)");
        return true;
    }
    if (!opener(url, why)) {
        Log::warning("Could not open " + Log::quote(url) + ": " + why);
        return false;
    }
    Log::diagnostic("Open URL: " + Log::quote(url));
    return true;
}

void UrlOpener::setSystemOpener(SystemOpener opener) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.opener = std::move(opener);
}

bool UrlOpener::hasSystemOpener() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<bool>(s.opener);
}

UrlOpener::Record UrlOpener::last() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.last;
}

void UrlOpener::reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.last = {};
}

}  // namespace rut
