/*
 * Keeps textures and meshes on the GPU in caches that fill on first request, from asset files,
 * pixels in memory or builder callbacks. Entries loaded by path stay, failures included; live
 * textures go once their source has died, and generated meshes go at endFrame() unless that frame
 * used them. beginFrame() must set the frame number before the frame's first generatedMesh(). An
 * upload leaves its texture bound to GL_TEXTURE_2D, so a caller binds its own texture after asking
 * for it.
 */
#include "platform/render/RenderResources.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/render/Bitmap.h"
#include "platform/render/GltfLoader.h"

namespace rut {

RenderResources::RenderResources() {
    white_ = GlTexture::create();
    gl::BindTexture(GL_TEXTURE_2D, white_.id());
    const uint32_t px = 0xffffffffu;
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and not sample as white.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Drops a mesh last used in frame 41 when frame 42 ends, so this has to follow the last draw that
// holds a generatedMesh() pointer.
void RenderResources::endFrame() {
    std::erase_if(generated, [&](const auto& e) { return e.second.frame != frame_; });
}

// A failed load is stored as an entry with no texture, so the warning comes once, the file is not
// tried again and callers get null. Returned pointers stay good because map nodes do not move and
// nothing erases them.
const RenderResources::LoadedTexture* RenderResources::loadTexture(const std::string& assetPath) {
    auto it = textures.find(assetPath);
    if (it == textures.end()) {
        LoadedTexture t;
        std::string why;
        const auto file = Assets::resolve(assetPath, why);
        Bitmap bmp;
        if (file.empty() || !loadBitmap(file.string(), bmp, why)) {
            Log::warning("Texture '" + assetPath + "' not drawn: " + why);
        } else {
            t.texture = GlTexture::create();
            t.aspect = static_cast<float>(bmp.width) / static_cast<float>(std::max(1, bmp.height));
            t.width = std::max(1, bmp.width);
            t.height = std::max(1, bmp.height);
            gl::BindTexture(GL_TEXTURE_2D, t.texture.id());
            gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // The mipmap filter needs every level down to 1 x 1, such as 4 x 2, 2 x 1, 1 x 1, or
            // the texture is incomplete.
            for (int level = 0;; ++level) {
                gl::TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, bmp.width, bmp.height, 0, GL_RGBA,
                               GL_UNSIGNED_BYTE, bmp.rgba.data());
                if (bmp.width == 1 && bmp.height == 1) break;
                bmp = halved(bmp);
            }
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        it = textures.emplace(assetPath, std::move(t)).first;
    }
    return it->second.texture ? &it->second : nullptr;
}

const RenderResources::LoadedTexture* RenderResources::liveTexture(
    const std::shared_ptr<const LiveTexture>& src) {
    // GL reads width * height * 4 bytes without knowing the buffer's size, so a 2 x 2 image must
    // hold exactly 16.
    if (!src || src->width <= 0 || src->height <= 0 ||
        src->rgba.size() != static_cast<size_t>(src->width) * static_cast<size_t>(src->height) * 4)
        return nullptr;
    for (auto it = liveTextures.begin(); it != liveTextures.end();)
        it = it->second.source.expired() ? liveTextures.erase(it) : std::next(it);
    LiveUpload& u = liveTextures[src.get()];
    // A new slot has an empty source, which counts as expired, so it is set up here. The owner is
    // compared because the key is a bare address that a later object can reuse.
    if (u.source.expired() || u.source.lock() != src) u = LiveUpload{src, {}, 0};
    // A missing texture forces the first upload even when the source's version is 0. Later
    // versions refill the same texture, so its id stays while its size may change.
    if (!u.loaded.texture || u.version != src->version) {
        if (!u.loaded.texture) {
            u.loaded.texture = GlTexture::create();
            gl::BindTexture(GL_TEXTURE_2D, u.loaded.texture.id());
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        gl::BindTexture(GL_TEXTURE_2D, u.loaded.texture.id());
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, src->width, src->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       src->rgba.data());
        u.version = src->version;
        u.loaded.aspect = static_cast<float>(src->width) / static_cast<float>(src->height);
        u.loaded.width = src->width;
        u.loaded.height = src->height;
    }
    return &u.loaded;
}

GLuint RenderResources::texture(const std::string& assetPath) {
    const LoadedTexture* t = assetPath.empty() ? nullptr : loadTexture(assetPath);
    return t ? t->texture.id() : white_.id();
}

GLuint RenderResources::atlasTexture(const GlyphAtlas& a) {
    auto& t = atlasTextures[&a];
    if (!t) {
        t = GlTexture::create();
        gl::BindTexture(GL_TEXTURE_2D, t.id());
        // One byte per texel: a row of 5 takes 5 bytes, where the default alignment of 4 would
        // step by 8.
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.width, a.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                       a.pixels.data());
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return t.id();
}

const GpuMesh* RenderResources::primitive(PrimitiveType type) {
    auto& slot = primitives[static_cast<size_t>(type)];
    if (!slot && type != PrimitiveType::None) slot = uploadMesh(buildPrimitive(type));
    return slot.get();
}

const GpuMesh* RenderResources::model(const std::string& path) {
    auto it = models.find(path);
    if (it == models.end()) {
        std::unique_ptr<GpuMesh> mesh;
        std::string why;
        const auto file = Assets::resolve(path, why);
        MeshData data;
        if (!file.empty() && loadGltf(file.string(), data, why))
            mesh = uploadMesh(data);
        else
            Log::warning("Model '" + path + "' not drawn: " + why);
        it = models.emplace(path, std::move(mesh)).first;
    }
    return it->second.get();
}

const GpuMesh* RenderResources::generatedMesh(const Component& c, uint64_t hash,
                                              const std::function<MeshData()>& build) {
    Cached& e = generated[&c];
    // When neither owner orders before the other, both share one lifetime; a new component at a
    // freed address thus does not inherit the old mesh.
    const bool same =
        !e.life.expired() && !e.life.owner_before(c.lifetime()) && !c.lifetime().owner_before(e.life);
    // An empty build leaves the mesh null, so build() runs again at the next call even with the
    // same hash.
    if (!same || e.hash != hash || !e.mesh) {
        e.life = c.lifetime();
        e.hash = hash;
        MeshData data = build();
        e.mesh = data.indices.empty() ? nullptr : uploadMesh(data);
    }
    e.frame = frame_;
    return e.mesh.get();
}

}  // namespace rut
