/*
 * Builds request addresses by plain string editing, returning a new string and leaving the input
 * as it was. AddQuery and AddPath first cut off the tail that must stay last, add their part, then
 * put the tail back.
 */
#include "services/UriHelper.h"

#include <cctype>
#include <cstdio>

namespace Pelicorn {

std::string UriHelper::CreateUri(const std::string& text) { return text; }

std::string UriHelper::Escape(const std::string& text) {
    std::string out;
    // The unsigned type matters: isalnum is undefined for negative char values, which bytes of
    // UTF-8 text can give.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Holds "%", two hex digits and the terminator; a space becomes "%20".
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string UriHelper::AddQuery(const std::string& uri, const std::string& key, const std::string& value) {
    std::string base = uri, fragment;
    if (auto hash = base.find('#'); hash != std::string::npos) {
        fragment = base.substr(hash);
        base.resize(hash);
    }
    const auto q = base.find('?');
    // A bare "?" at the end counts as empty and gets no "&". "a?x=1#top" with k and v gives
    // "a?x=1&k=v#top".
    const bool emptyQuery = q == std::string::npos || q + 1 == base.size();
    if (q == std::string::npos)
        base += '?';
    else if (!emptyQuery)
        base += '&';
    return base + Escape(key) + "=" + Escape(value) + fragment;
}

std::string UriHelper::AddPath(const std::string& uri, const std::string& path) {
    std::string base = uri, rest;
    if (auto q = base.find_first_of("?#"); q != std::string::npos) {
        rest = base.substr(q);
        base.resize(q);
    }
    std::string p = path;
    while (!p.empty() && p.front() == '/') p.erase(p.begin());
    while (!base.empty() && base.back() == '/') base.pop_back();
    // `p` goes in unescaped, so its inner slashes still split segments: "h/a/?q=1" with "/b/c"
    // gives "h/a/b/c?q=1".
    return base + "/" + p + rest;
}

std::string UriHelper::AddPaths(const std::string& uri, const std::vector<std::string>& paths) {
    std::string out = uri;
    for (auto& p : paths) out = AddPath(out, p);
    return out;
}

}  // namespace Pelicorn
