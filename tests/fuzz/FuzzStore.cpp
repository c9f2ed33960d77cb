// The store reading a database file: whatever the file holds, opening it keeps the game going
// and what it opened can be written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Log.h"
#include "platform/store/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    rut::Log::setEcho(false);
    static const fs::path dir = fuzz::scratchRoot() / ("rut-fuzz-store-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path db = dir / "prefs.db";
    std::ofstream(db, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        auto store = rut::Store::open(db.string());
        for (auto& e : store->entries()) (void)store->get(e.key);
        store->setInt("money", 1);
        store->setString("nickname", "Ana");
        (void)store->commit();
    }
    return 0;
}
