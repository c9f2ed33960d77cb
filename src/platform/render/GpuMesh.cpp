/*
 * Copies a CPU mesh into GL buffers and measures its bounds for culling. uploadMesh records the
 * buffers and the attribute layout in one vertex array, so that binding this array is enough to
 * draw. It needs a current GL context.
 */
#include "platform/render/GpuMesh.h"

#include <cstddef>

namespace rut {

void bindWorldLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl::EnableVertexAttribArray(0);
    // The pointer argument is a byte offset into the buffer bound to GL_ARRAY_BUFFER, so that
    // buffer must be bound before this call.
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    gl::EnableVertexAttribArray(3);
    // GL_TRUE scales each byte to 0..1, so 255 reaches the shader as 1.
    gl::VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, color)));
}

std::unique_ptr<GpuMesh> uploadMesh(const MeshData& data) {
    auto m = std::make_unique<GpuMesh>();
    m->vao = GlVertexArray::create();
    m->vbo = GlBuffer::create();
    m->ibo = GlBuffer::create();
    gl::BindVertexArray(m->vao.id());
    gl::BindBuffer(GL_ARRAY_BUFFER, m->vbo.id());
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    bindWorldLayout();
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo.id());
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    // Unbound while the index buffer is still bound, because the vertex array remembers that
    // binding.
    gl::BindVertexArray(0);
    m->indexCount = static_cast<GLsizei>(data.indices.size());
    if (!data.vertices.empty()) {
        Vector3 lo = data.vertices[0].position, hi = lo;
        for (const Vertex& v : data.vertices) {
            lo = Vector3::min(lo, v.position);
            hi = Vector3::max(hi, v.position);
        }
        m->centre = (lo + hi) * 0.5f;
        // Half the box's diagonal: a box from -1 to 1 on each axis gives about 1.73.
        m->radius = (hi - lo).magnitude() * 0.5f;
        m->halfSize = (hi - lo) * 0.5f;
    }
    return m;
}

}  // namespace rut
