#pragma once
#include <memory>
#include <string>

#include "platform/net/HttpClient.h"

namespace Pelicorn {

// The services layer's one HTTP client. Requests trust the certificate authorities of the
// `caFile` setting besides the system's, and use the client's default time-outs and size cap.
class NetworkHelper {
public:
    // Starts a GET on a worker. A routine waits for it with
    //   auto answered = rut::until([task] { return task->done(); });
    //   co_await answered;  // named: GCC 12 mishandles a capturing temporary inside co_await
    // and reads task->response() on the main thread.
    static std::shared_ptr<rut::HttpTask> GetAsync(const std::string& uri,
                                                   rut::CancellationToken cancellationToken = {});
    // The request GetAsync sends, for callers that need other limits (bigger downloads).
    static rut::HttpRequest MakeRequest(const std::string& uri);
    // The limits every request starts from (the client's defaults; tests shorten them).
    static rut::HttpRequest& Defaults();
    // Parses a body as JSON; false with `error` when it is not.
    static bool DeserializeJsonContent(const std::string& content, std::string& error);
};

}  // namespace Pelicorn
