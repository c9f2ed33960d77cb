#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/Font.h"
#include "platform/render/GlObjects.h"
#include "platform/render/GpuMesh.h"
#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"

namespace rut {

// What the renderer keeps on the GPU between frames: textures from files, live video frames, glyph
// atlases, the primitives, glTF models, and meshes generated from components' data.
class RenderResources {
public:
    struct LoadedTexture {
        GlTexture texture;  // empty: the file could not be read
        float aspect = 1;   // width over height
        int width = 1, height = 1;
    };

    RenderResources();

    // Meshes generated for components are dropped when a frame goes by without using them.
    void beginFrame(int frame) { frame_ = frame; }
    void endFrame();

    const LoadedTexture* loadTexture(const std::string& assetPath);
    const LoadedTexture* liveTexture(const std::shared_ptr<const LiveTexture>& src);
    // The file's texture, or plain white.
    GLuint texture(const std::string& assetPath);
    GLuint atlasTexture(const GlyphAtlas& a);
    GLuint white() const { return white_.id(); }

    const GpuMesh* primitive(PrimitiveType type);
    const GpuMesh* model(const std::string& path);
    // A mesh built from a component's data, rebuilt when the data's hash changes.
    const GpuMesh* generatedMesh(const Component& c, uint64_t hash, const std::function<MeshData()>& build);

private:
    std::array<std::unique_ptr<GpuMesh>, 6> primitives;
    std::map<std::string, std::unique_ptr<GpuMesh>> models;  // null: the file could not be read
    struct Cached {
        std::weak_ptr<const void> life;
        uint64_t hash = 0;
        int frame = 0;
        std::unique_ptr<GpuMesh> mesh;
    };
    std::unordered_map<const Component*, Cached> generated;
    std::map<std::string, LoadedTexture> textures;
    // Textures whose pixels change (video frames), kept while their source lives.
    struct LiveUpload {
        std::weak_ptr<const LiveTexture> source;
        LoadedTexture loaded;
        uint64_t version = 0;
    };
    std::map<const LiveTexture*, LiveUpload> liveTextures;
    std::unordered_map<const GlyphAtlas*, GlTexture> atlasTextures;
    GlTexture white_;
    int frame_ = 0;
};

}  // namespace rut
