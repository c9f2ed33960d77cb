// Models as the renderer reads them, through the game's glTF loader: the input as a .glb, and as
// a .gltf whose buffers can only be data URIs or files of an empty folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/render/GltfLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string empty = [] {
        const auto dir = fuzz::scratchRoot() / ("rut-fuzz-model-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool binary : {true, false}) {
        rut::MeshData mesh;
        std::string why;
        if (rut::loadGltfFromMemory(bytes, binary, empty, mesh, why))
            for (uint32_t i : mesh.indices)
                if (i >= mesh.vertices.size()) __builtin_trap();
    }
    return 0;
}
