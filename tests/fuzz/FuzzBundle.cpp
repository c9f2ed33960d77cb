// Asset bundles as they arrive: the archive, its manifest, and every listed template with the
// models and textures it refers to.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/data/AssetBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rut::Log::setEcho(false);
    static const bool cache = [] {
        rut::AssetBundle::setCacheRoot(fuzz::scratchRoot() / ("rut-fuzz-bundle-" + std::to_string(getpid())));
        return true;
    }();
    (void)cache;
    std::string why;
    auto bundle = rut::AssetBundle::fromMemory(
        "fuzz", std::string_view(reinterpret_cast<const char*>(data), size), why);
    if (!bundle) return 0;
    for (const auto& name : bundle->assetNames()) (void)bundle->loadTemplate(name, why);
    bundle->unload();
    return 0;
}
