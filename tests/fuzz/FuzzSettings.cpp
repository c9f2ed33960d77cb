// The settings service's answer, applied as the ads start-up applies it, for each platform. A
// refused answer must leave every stored id as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"
#include "services/AdSettings.h"

namespace {
Pelicorn::AdSettings backup() {
    Pelicorn::AdSettings a;
    a.AOS_IS_AdUnitID = "inter-1";
    a.AOS_RV_AdUnitID = "reward-1";
    a.AOS_BN_AdUnitID = "banner-1";
    a.iOS_IS_AdUnitID = "ios-inter-1";
    a.iOS_storeID = "store-1";
    return a;
}
bool sameIds(const Pelicorn::AdSettings& a, const Pelicorn::AdSettings& b) {
    return a.AOS_IS_AdUnitID == b.AOS_IS_AdUnitID && a.AOS_RV_AdUnitID == b.AOS_RV_AdUnitID &&
           a.AOS_BN_AdUnitID == b.AOS_BN_AdUnitID && a.AOS_APS_AppID == b.AOS_APS_AppID &&
           a.AOS_AdvertyApiKey == b.AOS_AdvertyApiKey && a.iOS_IS_AdUnitID == b.iOS_IS_AdUnitID &&
           a.iOS_storeID == b.iOS_storeID;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rut::Log::setEcho(false);
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (auto platform : {Pelicorn::Platform::Android, Pelicorn::Platform::iOS, Pelicorn::Platform::Amazon}) {
        Pelicorn::AdSettings a = backup();
        std::string error;
        const bool applied = a.ApplyAppSettings(platform, body, error);
        if (applied != error.empty()) std::abort();  // a refusal always says why, a success never
        if ((!applied || platform == Pelicorn::Platform::Amazon) && !sameIds(a, backup())) std::abort();
    }
    return 0;
}
