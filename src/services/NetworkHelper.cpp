/*
 * Builds HTTP GET requests from one shared set of defaults and checks whether a body is JSON.
 */
#include "services/NetworkHelper.h"

#include <nlohmann/json.hpp>

#include "platform/data/JsonText.h"
#include "services/RuntimeSettings.h"

namespace Pelicorn {

// Returned by reference, so a change made here reaches every request built afterwards.
rut::HttpRequest& NetworkHelper::Defaults() {
    static rut::HttpRequest d;
    return d;
}

// Works on a copy; the address and the CA file replace whatever the defaults hold.
rut::HttpRequest NetworkHelper::MakeRequest(const std::string& uri) {
    rut::HttpRequest q = Defaults();
    q.url = uri;
    q.caFile = RuntimeSettings::Get().caFile;
    return q;
}

std::shared_ptr<rut::HttpTask> NetworkHelper::GetAsync(const std::string& uri, rut::CancellationToken token) {
    return rut::HttpClient::shared().get(MakeRequest(uri), std::move(token));
}

// Only tests the text: the parsed value is discarded, and `error` is written only on failure.
bool NetworkHelper::DeserializeJsonContent(const std::string& content, std::string& error) {
    nlohmann::json j;
    rut::JsonTextError je;
    if (!rut::parseJsonText(content, j, je)) {
        error = "the body is not JSON (at " + je.jsonPath + ": " + je.reason + ")";
        return false;
    }
    return true;
}

}  // namespace Pelicorn
