#pragma once
#include <string>

#include "platform/render/MeshBuilder.h"

namespace rut {

// Reads a .gltf or .glb file into one mesh in our axes (glTF's +x is our -x): every triangle
// primitive of the default scene, placed by its nodes, with the material's base colour and any
// vertex colours folded into the vertex colour. Textures are not read.
bool loadGltf(const std::string& path, MeshData& out, std::string& error);
// The same from the file's bytes; a .gltf's external buffers are read from `baseDir`.
bool loadGltfFromMemory(const std::string& bytes, bool binary, const std::string& baseDir, MeshData& out,
                        std::string& error);

}  // namespace rut
