#pragma once
// What the fuzz targets share: an assets folder that is the game's own plus a place for the input,
// so the loader under test resolves every template, catalogue and curve the real files name.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"

namespace fuzz {

// Memory-backed where the machine has it: every input is written out, and a disk makes that slow.
inline std::filesystem::path scratchRoot() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// A folder whose entries link to the game's assets, with `fuzz/` of its own for the inputs.
inline const std::filesystem::path& assetsWithInputs() {
    static const std::filesystem::path root = [] {
        namespace fs = std::filesystem;
        const fs::path dir = scratchRoot() / ("rut-fuzz-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "fuzz");
        for (const auto& e : fs::directory_iterator(RUT_ASSETS_DIR))
            fs::create_directory_symlink(e.path(), dir / e.path().filename());
        return dir;
    }();
    return root;
}

// Writes the input as the asset `fuzz/<name>` and points the loader at the folder, caches cleared.
inline std::string inputAsset(const std::string& name, const uint8_t* data, size_t size) {
    rut::Log::setEcho(false);
    rut::Assets::setRoot(assetsWithInputs());
    std::ofstream(assetsWithInputs() / "fuzz" / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return "fuzz/" + name;
}

}  // namespace fuzz
