// The services' files: the input is read as the data directory's ads_sandbox.json, consent.json
// and services.json, and as the settings asset, each the way start-up reads it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz/FuzzSupport.h"
#include "platform/sdk/ConsentValues.h"
#include "platform/sdk/SandboxAdMediation.h"
#include "services/RuntimeSettings.h"
#include "services/TallowinSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        const fs::path d = fuzz::scratchRoot() / ("rut-fuzz-services-" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    for (const char* name : {"ads_sandbox.json", "consent.json", "services.json"})
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    std::string note;
    rut::AdSandbox::load((dir / "ads_sandbox.json").string(), note);
    rut::FileConsentValues consent(dir.string());
    consent.getInt("IABTCF_gdprApplies", 0);
    consent.getString("IABTCF_TCString", "");
    Pelicorn::RuntimeSettings::Load(dir.string());

    const std::string asset = fuzz::inputAsset("TallowinSettings.json", data, size);
    Pelicorn::TallowinSettings::LoadFile(asset);
    Pelicorn::TallowinSettings::SetInstance(nullptr);  // forgets the errors it has named
    return 0;
}
