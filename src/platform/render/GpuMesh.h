#pragma once
#include <memory>

#include "platform/core/Vector3.h"
#include "platform/render/GlObjects.h"
#include "platform/render/MeshBuilder.h"

namespace rut {

// A mesh in GPU buffers, laid out as MeshBuilder's Vertex, with its bounding sphere for culling.
struct GpuMesh {
    GlVertexArray vao;
    GlBuffer vbo, ibo;
    GLsizei indexCount = 0;
    Vector3 centre;  // bounding sphere, mesh space
    float radius = 0;
    Vector3 halfSize;  // of the bounding box about `centre`
};

// Points the bound vertex array's attributes 0 to 3 at a Vertex buffer bound to GL_ARRAY_BUFFER.
void bindWorldLayout();
std::unique_ptr<GpuMesh> uploadMesh(const MeshData& data);

}  // namespace rut
