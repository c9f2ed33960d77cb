#include "ui/RemoteBundleInitializer.h"

#include "platform/core/Log.h"
#include "platform/data/AssetBundle.h"
#include "platform/data/Reflect.h"
#include "platform/data/Template.h"
#include "platform/net/HttpClient.h"
#include "services/RuntimeSettings.h"

namespace {

void bundleError(const std::string& name, const std::string& why) {
    rut::Log::error("Remote car bundle '" + name + "' not placed: " + why);
}

}  // namespace

void RemoteBundleInitializer::reflect(rut::TypeBuilder<RemoteBundleInitializer>&) {}

void RemoteBundleInitializer::onStart() { startRoutine(DownloadAssetBundleFromServer()); }

rut::Template RemoteBundleInitializer::TemplateFromBundle(const std::string& name, std::string_view bytes) {
    std::string why;
    auto bundle = rut::AssetBundle::fromMemory(name, bytes, why);
    if (!bundle) {
        bundleError(name, why);
        return {};
    }
    rut::Template t = bundle->loadTemplate(bundle->assetNames().front(), why);
    // The template and its files outlive the bundle.
    bundle->unload();
    if (!t) bundleError(name, why);
    return t;
}

rut::Routine RemoteBundleInitializer::DownloadAssetBundleFromServer() {
    const auto& settings = Pelicorn::RuntimeSettings::Get();
    const std::string base = Pelicorn::RuntimeSettings::BaseUrl(settings.assetHost);
    if (base.empty()) {
        // Not a fault: this build has no asset server to ask.
        rut::Log::diagnostic("Remote car bundle: no asset server is set (assetHost); nothing fetched");
        co_return;
    }
    rut::HttpRequest request;
    request.url = base + kBundlePath;
    request.caFile = settings.caFile;
    request.maxBodyBytes = rut::BundleLimits{}.maxArchiveBytes;
    auto task = rut::HttpClient::shared().get(request);
    // The frame keeps the task; the wait only looks at it (a shared copy inside the awaited
    // expression is released twice by this compiler's coroutines).
    const rut::HttpTask* pending = task.get();
    co_await rut::until([pending] { return pending->done(); });
    const rut::HttpResponse& response = task->response();
    if (!response.isSuccessStatus()) {
        // The client's messages never name the address: the host is a setting.
        bundleError(
            kBundleName,
            response.error != rut::HttpError::None
                ? std::string(rut::httpErrorName(response.error)) + ": " + response.message
                : "HTTP " + std::to_string(response.status) + " " + rut::httpStatusName(response.status));
        co_return;
    }
    rut::Template t = TemplateFromBundle(kBundleName, response.body);
    if (!t) co_return;
    co_await rut::endOfFrame();
    placed_ = rut::Ref<rut::SceneObject>(rut::instantiate(t));
    if (placed_)
        rut::Log::diagnostic("Remote car bundle '" + std::string(kBundleName) + "': placed " + placed_->name);
}
