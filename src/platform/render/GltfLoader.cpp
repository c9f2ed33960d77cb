/*
 * Turns a parsed glTF model into one vertex and index list in the renderer's axes. Both entry
 * points hand the parsed model to buildMesh, which walks the node tree, multiplying matrices on
 * the way down, and passes the primitives of each mesh it meets to addPrimitive. Attributes and
 * indices are read through accessorSpan, which checks the file's offsets and counts before a byte
 * is touched. A primitive that cannot be read is skipped, while too many vertices or a bad node
 * tree fail the whole model.
 */
#include "platform/render/GltfLoader.h"

#include <tiny_gltf.h>

#include <array>
#include <cstring>
#include <functional>

#include "platform/fx/Matrix4.h"

namespace rut {

namespace {

// Zero marks the types not read here, such as matrices; readFloats then refuses them, since zero
// is below any `n` it is asked for.
int componentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR:
            return 1;
        case TINYGLTF_TYPE_VEC2:
            return 2;
        case TINYGLTF_TYPE_VEC3:
            return 3;
        case TINYGLTF_TYPE_VEC4:
            return 4;
        default:
            return 0;
    }
}

// A model's vertices altogether, over every node that draws a mesh.
constexpr size_t kMaxVertices = size_t{1} << 22;
// Node trees deeper than this are refused rather than walked.
constexpr int kMaxNodeDepth = 256;

// Where an accessor's elements lie in its buffer: `count` elements of `elementBytes`, `stride`
// apart from `first`. False for any index or size that does not fit, without wrapping: every
// number here comes from the file.
struct Span {
    const unsigned char* first = nullptr;
    size_t stride = 0;
    size_t count = 0;
};
bool accessorSpan(const tinygltf::Model& m, int index, size_t elementBytes, Span& out) {
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) return false;
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    // An accessor may legally have no buffer view, with index -1; such an accessor is refused
    // here, as there are no bytes to point at.
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m.bufferViews.size()) return false;
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size()) return false;
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(v.buffer)].data;
    // Subtracting after the first test cannot wrap, whereas adding offset and length could.
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) return false;
    const size_t viewBytes = v.byteLength;
    // A stride of zero is glTF's way of saying that the elements are tightly packed.
    const size_t stride = v.byteStride ? v.byteStride : elementBytes;
    if (elementBytes == 0 || stride < elementBytes) return false;
    if (a.byteOffset > viewBytes) return false;
    const size_t room = viewBytes - a.byteOffset;
    // The last element needs only its own bytes, not a full stride. With 96 bytes of room and
    // 12-byte elements packed tightly, (96 - 12) / 12 = 7, so a count of 8 passes and 9 fails.
    // Dividing avoids the overflow that count * stride could hit.
    if (a.count > 0 && (elementBytes > room || (a.count - 1) > (room - elementBytes) / stride)) return false;
    out.first = data.data() + v.byteOffset + a.byteOffset;
    out.stride = stride;
    out.count = a.count;
    return true;
}

// An accessor's values as floats (normalized integers scaled to 0..1), `n` per element.
bool readFloats(const tinygltf::Model& m, int index, int n, std::vector<float>& out) {
    out.clear();
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) return false;
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    const int comps = componentCount(a.type);
    // Three components are accepted where four are wanted, so that RGB colours can be read as
    // RGBA.
    if (comps < n && !(n == 4 && comps == 3)) return false;
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (size <= 0) return false;
    Span span;
    if (!accessorSpan(m, index, static_cast<size_t>(size * comps), span)) return false;
    if (span.count > kMaxVertices) return false;
    // Filling with 1 supplies the alpha of colours that have only three components, since the loop
    // below leaves that slot alone.
    out.resize(span.count * static_cast<size_t>(n), 1.0f);
    for (size_t i = 0; i < span.count; ++i) {
        const unsigned char* p = span.first + span.stride * i;
        for (int c = 0; c < std::min(n, comps); ++c) {
            const unsigned char* q = p + c * size;
            float f = 0;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    // Copied rather than cast, because nothing guarantees that the file's bytes
                    // are aligned for the type.
                    std::memcpy(&f, q, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    // Four-component reads are vertex colours, so they are scaled even without the
                    // normalized flag: 255 becomes 1. An unflagged byte in a two- or
                    // three-component read keeps its plain value.
                    f = static_cast<float>(*q) / (a.normalized || n == 4 ? 255.0f : 1.0f);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, q, 2);
                    f = static_cast<float>(s) / (a.normalized || n == 4 ? 65535.0f : 1.0f);
                    break;
                }
                default:
                    // `out` is empty after every failure, which lets addPrimitive judge optional
                    // attributes by their size alone.
                    out.clear();
                    return false;
            }
            out[i * static_cast<size_t>(n) + static_cast<size_t>(c)] = f;
        }
    }
    return true;
}

// Widens 1-, 2- or 4-byte indices to 32 bits. The values are not compared with the vertex count
// here; addPrimitive does that for each triangle.
bool readIndices(const tinygltf::Model& m, int index, std::vector<uint32_t>& out) {
    out.clear();
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) return false;
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (size != 1 && size != 2 && size != 4) return false;
    Span span;
    if (!accessorSpan(m, index, static_cast<size_t>(size), span)) return false;
    // Leaves room for three indices per permitted vertex, and bounds the allocation before the
    // resize.
    if (span.count > 3 * kMaxVertices) return false;
    out.resize(span.count);
    for (size_t i = 0; i < span.count; ++i) {
        const unsigned char* p = span.first + span.stride * i;
        uint32_t value = 0;
        if (size == 1)
            value = *p;
        else if (size == 2) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            value = s;
        } else
            std::memcpy(&value, p, 4);
        out[i] = value;
    }
    return true;
}

// A node's local transform, either as a full matrix or as separate translation, rotation and
// scale. A part whose array has the wrong length keeps its starting value.
Matrix4 nodeMatrix(const tinygltf::Node& n) {
    Matrix4 r;
    if (n.matrix.size() == 16) {
        // Copied index for index, so Matrix4::m has to use glTF's column-major order.
        for (size_t i = 0; i < 16; ++i) r.m[i] = static_cast<float>(n.matrix[i]);
        return r;
    }
    Vector3 t, s{1, 1, 1};
    Quaternion q;
    if (n.translation.size() == 3)
        t = {static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
             static_cast<float>(n.translation[2])};
    if (n.scale.size() == 3)
        s = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2])};
    if (n.rotation.size() == 4)
        q = {static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
             static_cast<float>(n.rotation[2]), static_cast<float>(n.rotation[3])};
    return Matrix4::trs(t, q, s);
}

// Appends one primitive to `out`, placed by `world`. False means only that the vertex limit would
// be passed; a primitive that is not made of triangles or has no readable positions returns true
// and adds nothing.
bool addPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, const Matrix4& world,
                  MeshData& out) {
    // The mode is -1 when the file gives none, and glTF's default is triangles.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) return true;
    auto pos = p.attributes.find("POSITION");
    if (pos == p.attributes.end()) return true;
    std::vector<float> positions, normals, uvs, colors;
    if (!readFloats(m, pos->second, 3, positions)) return true;
    const size_t count = positions.size() / 3;
    // The results of these optional reads are ignored on purpose: a failed read leaves an empty
    // array, and the size checks below then treat the attribute as absent.
    if (auto it = p.attributes.find("NORMAL"); it != p.attributes.end())
        readFloats(m, it->second, 3, normals);
    if (auto it = p.attributes.find("TEXCOORD_0"); it != p.attributes.end())
        readFloats(m, it->second, 2, uvs);
    if (auto it = p.attributes.find("COLOR_0"); it != p.attributes.end())
        readFloats(m, it->second, 4, colors);
    Color base = Color::white();
    if (p.material >= 0 && static_cast<size_t>(p.material) < m.materials.size()) {
        const auto& f = m.materials[static_cast<size_t>(p.material)].pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4)
            base = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]),
                    static_cast<float>(f[3])};
    }
    // Tested before anything is appended, so `out` stays within the limit and this subtraction
    // cannot wrap on the next call.
    if (count > kMaxVertices - out.vertices.size()) return false;
    // The inverse transpose keeps normals perpendicular to their surfaces when a node scales its
    // axes unevenly.
    const Matrix4 normalMatrix = world.inverse().transposed();
    const auto mirror = [](Vector3 v) { return Vector3{-v.x, v.y, v.z}; };
    // Indices in the file count from the primitive's own first vertex, so they are shifted by the
    // number of vertices already in `out`.
    const auto first = static_cast<uint32_t>(out.vertices.size());
    for (size_t i = 0; i < count; ++i) {
        Vertex v;
        v.position =
            mirror(world.multiplyPoint({positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]}));
        // An array of another length than the positions need is not used, which also keeps the
        // indexing in bounds.
        if (normals.size() == count * 3)
            v.normal =
                mirror(normalMatrix.multiplyVector({normals[i * 3], normals[i * 3 + 1], normals[i * 3 + 2]})
                           .normalized());
        if (uvs.size() == count * 2) v.uv = {uvs[i * 2], uvs[i * 2 + 1]};
        Color c = base;
        if (colors.size() == count * 4)
            c = c * Color{colors[i * 4], colors[i * 4 + 1], colors[i * 4 + 2], colors[i * 4 + 3]};
        v.color = packColor(c);
        out.vertices.push_back(v);
    }
    std::vector<uint32_t> idx;
    if (p.indices >= 0) {
        if (!readIndices(m, p.indices, idx)) return true;
    } else {
        // Without an index list the vertices are taken in order, three to a triangle.
        idx.resize(count);
        for (size_t i = 0; i < count; ++i) idx[i] = static_cast<uint32_t>(i);
    }
    const bool needNormals = normals.size() != count * 3;
    // One or two indices left over at the end are dropped: 7 indices give the triangles starting
    // at 0 and 3.
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        // Compared before `first` is added, as a bad index could otherwise land on another
        // primitive's vertex or past the end.
        if (idx[t] >= count || idx[t + 1] >= count || idx[t + 2] >= count) continue;
        // Mirroring turns glTF's counter-clockwise fronts around; swapping two corners turns them back.
        const uint32_t a = first + idx[t], b = first + idx[t + 2], c = first + idx[t + 1];
        if (needNormals) {
            // Positions are already mirrored and `b` and `c` already swapped, so this points
            // outward. Corners (0,0,0), (1,0,0), (0,1,0) become a = (0,0,0), b = (0,1,0), c =
            // (-1,0,0), and the cross product is (0,0,1), the side glTF calls the front.
            const Vector3 n = Vector3::cross(out.vertices[b].position - out.vertices[a].position,
                                             out.vertices[c].position - out.vertices[a].position);
            // The product's length is twice the triangle's area, so larger triangles weigh more in
            // a shared vertex's normal.
            for (uint32_t k : {a, b, c}) out.vertices[k].normal += n;
        }
        out.indices.insert(out.indices.end(), {a, b, c});
    }
    if (needNormals)
        for (size_t i = first; i < out.vertices.size(); ++i)
            out.vertices[i].normal = out.vertices[i].normal.normalized();
    return true;
}

// Textures are not read: images are left undecoded, whatever size they claim.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*) {
    // Reporting success lets parsing carry on; false would make the library reject the model.
    return true;
}

}  // namespace

namespace {

// Declared ahead because both loaders call it before its definition.
bool buildMesh(const tinygltf::Model& model, const std::string& path, MeshData& out, std::string& error);

}  // namespace

bool loadGltf(const std::string& path, MeshData& out, std::string& error) {
    tinygltf::TinyGLTF loader;
    // Has to be set before loading, since images are handed to this callback during the parse.
    loader.SetImageLoader(skipImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    // The ending alone picks the reader; any path not ending in exactly ".glb" is parsed as text.
    const bool binary = path.size() >= 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
    const bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, path)
                           : loader.LoadASCIIFromFile(&model, &err, &warn, path);
    if (!ok) {
        error = "cannot read the model '" + path + "'" + (err.empty() ? "" : ": " + err);
        return false;
    }
    return buildMesh(model, path, out, error);
}

bool loadGltfFromMemory(const std::string& bytes, bool binary, const std::string& baseDir, MeshData& out,
                        std::string& error) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(skipImage, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, data,
                                                         static_cast<unsigned int>(bytes.size()), baseDir)
                           : loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                                        static_cast<unsigned int>(bytes.size()), baseDir);
    if (!ok) {
        error = "cannot read the model" + (err.empty() ? std::string() : ": " + err);
        return false;
    }
    return buildMesh(model, "(in memory)", out, error);
}

namespace {

// Replaces `out` with the model's geometry. `path` is used only in error messages.
bool buildMesh(const tinygltf::Model& model, const std::string& path, MeshData& out, std::string& error) {
    out = {};
    // glTF's node hierarchy is a forest: a node met twice (its own child, or under two parents)
    // makes the model unusable rather than walked forever.
    std::vector<bool> seen(model.nodes.size(), false);
    std::string fault;
    const std::string kTooBig = "more than " + std::to_string(kMaxVertices) + " vertices";
    // Held in a std::function so that the lambda can call itself by name for the children.
    std::function<void(int, const Matrix4&, int)> visit = [&](int nodeIndex, const Matrix4& parent,
                                                              int depth) {
        // Once a fault is set, the remaining visits return at once and the walk unwinds.
        if (!fault.empty()) return;
        if (nodeIndex < 0 || static_cast<size_t>(nodeIndex) >= model.nodes.size()) return;
        if (seen[static_cast<size_t>(nodeIndex)]) {
            fault = "node " + std::to_string(nodeIndex) + " appears twice in the node tree";
            return;
        }
        // Bounds the recursion and so the stack. Roots are at depth 0, so a node at depth 256 is
        // still accepted and one at 257 is not.
        if (depth > kMaxNodeDepth) {
            fault = "the node tree is deeper than " + std::to_string(kMaxNodeDepth);
            return;
        }
        seen[static_cast<size_t>(nodeIndex)] = true;
        const tinygltf::Node& n = model.nodes[static_cast<size_t>(nodeIndex)];
        // The parent goes on the left, so a vertex is moved by its own node first and by the
        // ancestors after it.
        const Matrix4 world = parent * nodeMatrix(n);
        if (n.mesh >= 0 && static_cast<size_t>(n.mesh) < model.meshes.size())
            for (const auto& p : model.meshes[static_cast<size_t>(n.mesh)].primitives)
                if (!addPrimitive(model, p, world, out)) fault = kTooBig;
        for (int c : n.children) visit(c, world, depth + 1);
    };
    // The index is negative when the file names no default scene, and the first one is used.
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (static_cast<size_t>(scene) < model.scenes.size()) {
        for (int n : model.scenes[static_cast<size_t>(scene)].nodes) visit(n, Matrix4::identity(), 0);
    } else {
        // With no such scene there are no placements to follow, so each mesh is added once,
        // untransformed.
        for (const auto& mesh : model.meshes)
            for (const auto& p : mesh.primitives)
                if (!addPrimitive(model, p, Matrix4::identity(), out)) fault = kTooBig;
    }
    if (!fault.empty()) {
        // Geometry gathered before the fault is thrown away, so the caller does not get half a
        // model.
        out = {};
        error = "the model '" + path + "' is malformed: " + fault;
        return false;
    }
    // Indices are tested rather than vertices, because vertices can be present without a single
    // valid triangle.
    if (out.indices.empty()) {
        error = "the model '" + path + "' has no triangles";
        return false;
    }
    return true;
}

}  // namespace

}  // namespace rut
