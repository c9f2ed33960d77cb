/*
 * Builds triangle meshes in code: basic shapes, a terrain grid from heights and a road ribbon
 * along points. Each builder first adds vertices with normals and texture coordinates, then joins
 * them by index. MeshData::triangle settles the winding from the vertex normals, so normals must
 * be in place before triangles are made. Round shapes share one path, in which a list of rings is
 * swept about the y axis. Bad sizes or too few points give an empty mesh.
 */
#include "platform/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace rut {

// Packs red into the lowest byte and alpha into the highest, after clamping to 0..1 and rounding.
// The colour (1, 0.5, 0, 1) becomes 0xFF0080FF, as 127.5 rounds up to 128.
uint32_t packColor(const Color& c) {
    const auto byte = [](float v) { return static_cast<uint32_t>(std::lround(Mathf::clamp01(v) * 255.0f)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

// Corners may come in either order: if the face's cross product points against the summed vertex
// normals, two corners are swapped.
void MeshData::triangle(uint32_t a, uint32_t b, uint32_t c) {
    const Vertex &va = vertices[a], &vb = vertices[b], &vc = vertices[c];
    const Vector3 face = Vector3::cross(vb.position - va.position, vc.position - va.position);
    const Vector3 normal = va.normal + vb.normal + vc.normal;
    if (Vector3::dot(face, normal) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

// The other mesh's indices count from its own start, so they are shifted: after 24 existing
// vertices, its index 0 becomes 24.
void MeshData::append(const MeshData& o) {
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), o.vertices.begin(), o.vertices.end());
    for (uint32_t i : o.indices) indices.push_back(base + i);
}

namespace {

// Steps around a full circle, 15 degrees each. The sphere and capsule divide it by 2 and 4 for
// their latitude steps, so keep it a multiple of 4.
constexpr int kSegments = 24;

// A unit cube about the origin. Each face has its own four vertices, 24 in all, because shared
// corners could not hold three different flat normals.
MeshData box() {
    MeshData m;
    // Each face: its normal and two axes spanning it.
    const Vector3 faces[6][3] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                 {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                                 {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (const auto& f : faces) {
        const Vector3 n = f[0], u = f[1], v = f[2];
        uint32_t idx[4];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            const float cu = corners[i][0], cv = corners[i][1];
            // For the +x face, corner (-1, -1) gives (1, -1, -1) * 0.5 = (0.5, -0.5, -0.5) with
            // texture coordinate (0, 0).
            idx[i] = m.add({(n + u * cu + v * cv) * 0.5f, n, {(cu + 1) * 0.5f, (cv + 1) * 0.5f}});
        }
        m.quad(idx[0], idx[1], idx[2], idx[3]);
    }
    return m;
}

// A ring-by-ring surface of revolution about y: rings from bottom to top, each with a radius, a
// height and the normal's (radial, vertical) parts.
struct Ring {
    // The last field is the texture's v for the whole ring; u comes from the angle in revolve.
    float radius, y, nr, ny, v;
};

void revolve(MeshData& m, const std::vector<Ring>& rings) {
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (const Ring& r : rings) {
        // Runs one step past the circle, giving 25 vertices per ring. The last repeats the first
        // position with u = 1; sharing one vertex would squeeze the whole texture backwards into
        // the final segment.
        for (int s = 0; s <= kSegments; ++s) {
            const float a = static_cast<float>(s) / kSegments * 2.0f * Mathf::PI;
            const float cx = std::sin(a), cz = std::cos(a);
            m.add({{cx * r.radius, r.y, cz * r.radius},
                   Vector3{cx * r.nr, r.ny, cz * r.nr}.normalized(),
                   {static_cast<float>(s) / kSegments, r.v}});
        }
    }
    const uint32_t stride = kSegments + 1;
    for (uint32_t i = 0; i + 1 < rings.size(); ++i)
        for (uint32_t s = 0; s < static_cast<uint32_t>(kSegments); ++s) {
            // Corners of one patch between ring i and the next. For the first patch a = 0, b = 1,
            // c = 26 and d = 25.
            const uint32_t a = base + i * stride + s, b = a + 1, c = a + stride + 1, d = a + stride;
            // Degenerate at the poles: keep only the triangle with area.
            if (rings[i].radius > 1e-6f) m.triangle(a, b, c);
            if (rings[i + 1].radius > 1e-6f) m.triangle(a, c, d);
        }
}

// A flat disc fanned out from its centre. It has its own rim vertices with a vertical normal, so
// the edge against the side wall stays sharp.
void cap(MeshData& m, float y, float radius, float ny) {
    const uint32_t centre = m.add({{0, y, 0}, {0, ny, 0}, {0.5f, 0.5f}});
    const auto first = static_cast<uint32_t>(m.vertices.size());
    for (int s = 0; s <= kSegments; ++s) {
        const float a = static_cast<float>(s) / kSegments * 2.0f * Mathf::PI;
        m.add({{std::sin(a) * radius, y, std::cos(a) * radius},
               {0, ny, 0},
               {0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f}});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(kSegments); ++s)
        m.triangle(centre, first + s, first + s + 1);
}

// Rings of a half sphere of radius r centred at height cy, from latitude lat0 to lat1.
void sphereRings(std::vector<Ring>& out, float r, float cy, float lat0, float lat1, int steps) {
    // Both ends are included, so steps + 1 rings are added. Their v is left at 0 for the caller to
    // fill in.
    for (int i = 0; i <= steps; ++i) {
        const float lat = lat0 + (lat1 - lat0) * static_cast<float>(i) / static_cast<float>(steps);
        const float y = cy + std::sin(lat) * r;
        out.push_back({std::cos(lat) * r, y, std::cos(lat), std::sin(lat), 0});
    }
}

}  // namespace

// Sizes before any scaling: the box, plane and sphere span 1 unit, while the cylinder and capsule
// are 2 tall and 1 across. None gives an empty mesh.
MeshData buildPrimitive(PrimitiveType type) {
    MeshData m;
    switch (type) {
        case PrimitiveType::None:
            break;
        case PrimitiveType::Box:
            m = box();
            break;
        case PrimitiveType::Plane: {
            const Vector3 up{0, 1, 0};
            const uint32_t a = m.add({{-0.5f, 0, -0.5f}, up, {0, 0}}),
                           b = m.add({{0.5f, 0, -0.5f}, up, {1, 0}}),
                           c = m.add({{0.5f, 0, 0.5f}, up, {1, 1}}),
                           d = m.add({{-0.5f, 0, 0.5f}, up, {0, 1}});
            m.quad(a, b, c, d);
            break;
        }
        case PrimitiveType::Sphere: {
            std::vector<Ring> rings;
            sphereRings(rings, 0.5f, 0, -0.5f * Mathf::PI, 0.5f * Mathf::PI, kSegments / 2);
            for (Ring& r : rings) r.v = r.y + 0.5f;
            // The cosine of a quarter turn is not exactly zero in floating point; this makes each
            // pole's vertices meet in one point.
            rings.front().radius = rings.back().radius = 0;
            revolve(m, rings);
            break;
        }
        case PrimitiveType::Cylinder:
            revolve(m, {{0.5f, -1, 1, 0, 0}, {0.5f, 1, 1, 0, 1}});
            cap(m, -1, 0.5f, -1);
            cap(m, 1, 0.5f, 1);
            break;
        case PrimitiveType::Capsule: {
            std::vector<Ring> rings;
            // Two half spheres centred at -0.5 and 0.5. No rings are needed for the wall, because
            // revolve joins the lower equator to the upper one.
            sphereRings(rings, 0.5f, -0.5f, -0.5f * Mathf::PI, 0, kSegments / 4);
            sphereRings(rings, 0.5f, 0.5f, 0, 0.5f * Mathf::PI, kSegments / 4);
            for (Ring& r : rings) r.v = (r.y + 1) * 0.5f;
            rings.front().radius = rings.back().radius = 0;
            revolve(m, rings);
            break;
        }
    }
    return m;
}

// Heights are read row by row, x running fastest. The grid starts at the origin and extends to
// size.x and size.y along x and z. At least two columns and rows are needed, as the spacing
// divides by the count minus one.
MeshData buildTerrain(std::span<const float> heights, int columns, int rows, const Vector2& size,
                      float heightScale, const Vector2& textureRepeat) {
    MeshData m;
    if (columns < 2 || rows < 2 || heights.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows))
        return m;
    const float dx = size.x / static_cast<float>(columns - 1), dz = size.y / static_cast<float>(rows - 1);
    // Clamping lets the slope code ask for neighbours beyond the edge and get the edge height.
    const auto h = [&](int x, int z) {
        x = std::clamp(x, 0, columns - 1);
        z = std::clamp(z, 0, rows - 1);
        return heights[static_cast<size_t>(z * columns + x)] * heightScale;
    };
    m.vertices.reserve(heights.size());
    for (int z = 0; z < rows; ++z)
        for (int x = 0; x < columns; ++x) {
            // Central differences; one-sided at the edges.
            const float sx = (h(x + 1, z) - h(x - 1, z)) /
                             (dx * static_cast<float>(std::min(x + 1, columns - 1) - std::max(x - 1, 0)));
            // The divisor counts the steps really spanned: two inside the grid, one at an edge,
            // where clamping has replaced the outer neighbour.
            const float sz = (h(x, z + 1) - h(x, z - 1)) /
                             (dz * static_cast<float>(std::min(z + 1, rows - 1) - std::max(z - 1, 0)));
            const float u = static_cast<float>(x) / static_cast<float>(columns - 1);
            const float v = static_cast<float>(z) / static_cast<float>(rows - 1);
            // The normal (-sx, 1, -sz) is perpendicular to both surface directions, (1, sx, 0) and
            // (0, sz, 1). Flat ground gives straight up.
            m.add({{static_cast<float>(x) * dx, h(x, z), static_cast<float>(z) * dz},
                   Vector3{-sx, 1, -sz}.normalized(),
                   {u * textureRepeat.x, v * textureRepeat.y}});
        }
    // Six indices per cell, so a 3 by 3 grid with four cells needs 24.
    m.indices.reserve(static_cast<size_t>(columns - 1) * static_cast<size_t>(rows - 1) * 6);
    for (int z = 0; z + 1 < rows; ++z)
        for (int x = 0; x + 1 < columns; ++x) {
            const auto a = static_cast<uint32_t>(z * columns + x), b = a + 1,
                       c = a + static_cast<uint32_t>(columns) + 1, d = a + static_cast<uint32_t>(columns);
            m.quad(a, b, c, d);
        }
    return m;
}

// Lays a strip along the points with a left and a right vertex at each, raised by lift along world
// up.
MeshData buildRoad(std::span<const Vector3> points, float width, float textureLength, float lift) {
    MeshData m;
    if (points.size() < 2) return m;
    const float half = width * 0.5f;
    // Without a usable texture length the texture repeats once per road width.
    const float repeat = textureLength > 1e-4f ? textureLength : std::max(width, 1e-4f);
    float travelled = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // The direction at an inner point runs from the previous point to the next, so adjoining
        // segments share one edge at a bend. The ends use their single segment.
        const Vector3 prev = points[i > 0 ? i - 1 : i], next = points[i + 1 < points.size() ? i + 1 : i];
        if (i > 0) travelled += Vector3::distance(points[i - 1], points[i]);
        Vector3 along = (next - prev).normalized();
        // A unit vector has squared length 1, so anything below 0.5 means there was no direction,
        // as when the neighbours coincide.
        if (along.sqrMagnitude() < 0.5f) along = Vector3::forward();
        Vector3 side = Vector3::cross(Vector3::up(), along).normalized();
        // A road heading straight up or down is parallel to up and has no sideways direction, so a
        // fixed one stands in.
        if (side.sqrMagnitude() < 0.5f) side = Vector3::right();
        const Vector3 normal = Vector3::cross(along, side).normalized();
        const Vector3 centre = points[i] + Vector3::up() * lift;
        // Grows with distance rather than point count, so uneven spacing does not stretch the
        // texture: 25 units along at a repeat of 10 gives 2.5.
        const float v = travelled / repeat;
        m.add({centre - side * half, normal, {0, v}});
        m.add({centre + side * half, normal, {1, v}});
    }
    for (uint32_t i = 0; i + 1 < points.size(); ++i) {
        // Two vertices per point, left then right: segment 3 uses 6 and 7 at its start, 8 and 9 at
        // its end.
        const uint32_t l0 = i * 2, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
        m.quad(l0, r0, r1, l1);
    }
    return m;
}

}  // namespace rut
