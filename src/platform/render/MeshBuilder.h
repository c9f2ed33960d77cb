#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/fx/MeshRenderer.h"

namespace rut {

// Colour as four bytes r, g, b, a in memory, the way the vertex layout reads it.
uint32_t packColor(const Color& c);

struct Vertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
    uint32_t color = 0xffffffffu;
};

// Geometry on the CPU, before it goes to the GPU. Triangles face the way their vertex normals
// point (cross(b - a, c - a) along the normal), which the renderer draws as front faces.
struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    uint32_t add(const Vertex& v) {
        vertices.push_back(v);
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    // Adds a triangle, turned so that it faces along its vertices' normals.
    void triangle(uint32_t a, uint32_t b, uint32_t c);
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    void append(const MeshData& o);
};

MeshData buildPrimitive(PrimitiveType type);
MeshData buildTerrain(std::span<const float> heights, int columns, int rows, const Vector2& size,
                      float heightScale, const Vector2& textureRepeat);
MeshData buildRoad(std::span<const Vector3> points, float width, float textureLength, float lift);

}  // namespace rut
