// The league's names file (isimler.json), read as the board reads it at start.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz/FuzzSupport.h"
#include "league/GG_Leaderboard.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/store/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    rut::Log::setEcho(false);
    // A folder of its own: the names file is read from the top of the assets folder.
    static const fs::path root = [] {
        const fs::path dir = fuzz::scratchRoot() / ("rut-fuzz-names-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }();
    std::ofstream(root / "isimler.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    rut::Assets::setRoot(root);
    auto store = rut::Store::openInMemory();
    rut::Prefs::bind(store.get());
    {
        rut::Engine engine;
        auto& board = rut::SceneObject::create("Board").addComponent<GG_Leaderboard>();
        board.GetNamesFromFile();
        engine.quit();
    }
    rut::Prefs::bind(nullptr);
    return 0;
}
