#pragma once
#include <string>
#include <vector>

namespace Pelicorn {

// Small address helpers for the services layer's requests.
class UriHelper {
public:
    static std::string CreateUri(const std::string& text);
    // Appends key "=" value to the query: after "?" when it is empty, else after "&". Both are
    // percent-encoded, so a value cannot add keys or change the path.
    static std::string AddQuery(const std::string& uri, const std::string& key, const std::string& value);
    // Appends path segments, with exactly one "/" between them, before any query.
    static std::string AddPath(const std::string& uri, const std::string& path);
    static std::string AddPaths(const std::string& uri, const std::vector<std::string>& paths);
    static std::string Escape(const std::string& text);
};

}  // namespace Pelicorn
