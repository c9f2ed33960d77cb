// The catalogue files (levels, cars, wheels) read as each catalogue type.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/GameTypes.h"
#include "game/LevelContainer.h"
#include "garage/CarContainer.h"
#include "platform/data/Reflect.h"

namespace {
// The factory hands the loader a fresh T behind a `shared_ptr<void>`, so the cast back is right
// only while the record really was made as T. A null result stays null through the cast.
template <class T>
std::shared_ptr<T> read(const std::string& path) {
    std::vector<rut::LoadError> errors;
    rut::LoadContext ctx("fuzz", errors);
    auto p = rut::loadAssetRecord(
        path, rut::typeInfoOf<T>(), [] { return std::static_pointer_cast<void>(std::make_shared<T>()); },
        ctx);
    return std::static_pointer_cast<T>(p);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        registerGameTypes();
        return true;
    }();
    (void)registered;
    const std::string path = fuzz::inputAsset("catalogue.json", data, size);
    // One path is read as three types, and its bytes change with each input. A record cached from
    // an earlier read would be stale, or of the wrong type for the static cast in read().
    rut::Assets::clearCache();
    if (auto levels = read<LevelContainer>(path))
        for (auto& l : levels->levels) (void)l.sceneAsset.SceneName();
    rut::Assets::clearCache();
    (void)read<CarContainer>(path);
    rut::Assets::clearCache();
    (void)read<WheelContainer>(path);
    rut::Assets::clearCache();
    return 0;
}
