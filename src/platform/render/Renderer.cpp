/*
 * Draws one frame into a window through OpenGL: a sky, the 3D scene, then the UI on top, and can
 * read the finished picture back. The frame starts in render(), which gathers the active
 * components into a list, works out sky and light, and draws the world, off-screen at a reduced
 * size when a scale below 1 is in force. Meshes and textures are built or loaded at first use and
 * cached inside Impl. Blended objects wait until the opaque ones are done and go far to near,
 * while UI quads gather in one batch until the texture or mode changes. A current GL context is
 * needed throughout.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/fx/Camera.h"
#include "platform/fx/MeshRenderer.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/fx/SpriteRenderer.h"
#include "platform/input/Input.h"
#include "platform/render/GlObjects.h"
#include "platform/render/GltfLoader.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/Shaders.h"
#include "platform/ui/UISystem.h"

#if RUT_RENDER_HAS_PHYSICS
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#endif

namespace rut {

namespace {

using Clock = std::chrono::steady_clock;

// One corner of a UI quad: a position in pixels with y down, a texture coordinate and a packed
// colour. The constructor describes this memory layout to uiVao attribute by attribute, so a field
// added or moved here must be matched there.
struct UiVertex {
    float x, y, u, v;
    uint32_t color;
};

// How a shader is told to treat the bound texture. The number itself goes out through the
// textureMode uniform of both programs, so these values and the shader sources have to change
// together.
enum TextureMode { kColorTexture = 0, kCoverageTexture = 1, kSoftDot = 2 };

// A mesh held by the GPU, with what is needed to draw and cull it. The vertex array remembers both
// buffers, so drawing needs no more than binding vao and knowing indexCount.
struct GpuMesh {
    GlVertexArray vao;
    GlBuffer vbo, ibo;
    GLsizei indexCount = 0;
    Vector3 centre;  // bounding sphere, mesh space
    float radius = 0;
};

// Describes Vertex to GL as attributes 0 to 3. It writes into whichever vertex array is bound and
// ties the attributes to whichever GL_ARRAY_BUFFER is bound, so both must be bound before the
// call.
void bindWorldLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    // The four colour bytes are normalised, so a byte of 255 reaches the shader as 1.0 and
    // packColor's output needs no scaling there.
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(Vertex, color)));
}

// Copies a CPU mesh into new GL buffers and measures its bounding sphere. The returned object owns
// the buffers; the MeshData can be dropped afterwards. An empty mesh gives an index count of 0 and
// a radius of 0.
std::unique_ptr<GpuMesh> upload(const MeshData& data) {
    auto m = std::make_unique<GpuMesh>();
    m->vao = GlVertexArray::create();
    m->vbo = GlBuffer::create();
    m->ibo = GlBuffer::create();
    gl::BindVertexArray(m->vao.id());
    gl::BindBuffer(GL_ARRAY_BUFFER, m->vbo.id());
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    bindWorldLayout();
    // The element buffer binding is stored in the vertex array, so this bind has to happen while
    // m->vao is bound. Otherwise drawMesh() would find no indices.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo.id());
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    // Unbinding here keeps a later element buffer bind, such as the next upload's, from landing in
    // this mesh's vertex array.
    gl::BindVertexArray(0);
    m->indexCount = static_cast<GLsizei>(data.indices.size());
    if (!data.vertices.empty()) {
        Vector3 lo = data.vertices[0].position, hi = lo;
        for (const Vertex& v : data.vertices) {
            lo = Vector3::min(lo, v.position);
            hi = Vector3::max(hi, v.position);
        }
        // The sphere is drawn around the bounding box, not fitted to the points: centre of the
        // box, half its diagonal as radius. A cube from -1 to 1 gives radius 1.73. It can be
        // larger than needed but does not cut a vertex off.
        m->centre = (lo + hi) * 0.5f;
        m->radius = (hi - lo).magnitude() * 0.5f;
    }
    return m;
}

// Compiles one shader stage from two strings, the shared kVersion text first and then the body,
// which GL reads as one source. Throws with the driver's message when compilation fails.
GlShader compile(GLenum type, const char* body) {
    GlShader s = GlShader::adopt(gl::CreateShader(type));
    const char* parts[2] = {shaders::kVersion, body};
    gl::ShaderSource(s.id(), 2, parts, nullptr);
    gl::CompileShader(s.id());
    GLint ok = 0;
    gl::GetShaderiv(s.id(), GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log is cut to this buffer's size; passing the size also makes GL leave room for the
        // closing zero, so the text can go straight into a string.
        char log[2048] = {};
        gl::GetShaderInfoLog(s.id(), sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

// Builds a program from a vertex and a fragment source. A failure in either stage throws out of
// compile() before the program exists, and a failed link throws here. The two shader objects are
// needed only until the link is done and go out of scope with this call.
GlProgram link(const char* vertex, const char* fragment) {
    GlShader vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
    GlProgram p = GlProgram::adopt(gl::CreateProgram());
    gl::AttachShader(p.id(), vs.id());
    gl::AttachShader(p.id(), fs.id());
    gl::LinkProgram(p.id());
    GLint ok = 0;
    gl::GetProgramiv(p.id(), GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(p.id(), sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shaders do not link: ") + log);
    }
    return p;
}

// Object space to world space, built by climbing the parents and multiplying each on the left, so
// the root is applied last. A child at x = 1 under a parent at x = 10 with scale 2 ends at 10 + 2
// * 1 = 12. Multiplying full matrices keeps the shear that a rotated child under a non-uniform
// scale gets, which one position, rotation and scale could not express.
Matrix4 worldMatrix(const Transform& t) {
    Matrix4 m = Matrix4::trs(t.localPosition(), t.localRotation(), t.localScale());
    for (const Transform* p = t.parent(); p; p = p->parent())
        m = Matrix4::trs(p->localPosition(), p->localRotation(), p->localScale()) * m;
    return m;
}

// The inverse transpose of the upper 3 x 3, column-major, for normals under non-uniform scale.
std::array<float, 9> normalMatrix(const Matrix4& model) {
    // Under a stretched model a normal turned by the plain matrix would no longer stand upright on
    // its surface; the inverse transpose keeps it so. The shader must still normalise, since
    // lengths change.
    const Matrix4 it = model.inverse().transposed();
    return {it.at(0, 0), it.at(1, 0), it.at(2, 0), it.at(0, 1), it.at(1, 1),
            it.at(2, 1), it.at(0, 2), it.at(1, 2), it.at(2, 2)};
}

// Folds n bytes into a running hash, so calls can be chained by passing the last result in as h.
// It takes eight bytes at a time and finishes the rest singly: 20 bytes make two words and four
// single bytes. The result serves to notice changed mesh data within one run.
uint64_t hashBytes(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // Copying through memcpy avoids reading a 64-bit word from an address that may not be
        // aligned for one.
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        // Multiplication carries changes only toward the high bits; the shift brings them back
        // down, so a change in a word's top bits still affects the low ones.
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}
template <class T>
uint64_t hashValue(uint64_t h, const T& v) {
    // Hashes the raw bytes of v, so T has to be a plain value without padding or pointers. With
    // padding, two equal values could hash differently and force a rebuild each frame.
    return hashBytes(h, &v, sizeof v);
}

// The points p with dot(n, p) + d = 0. With n of unit length, the same sum is the signed distance
// of a point from the plane, positive on the side n points to.
struct Plane {
    Vector3 n;
    float d;
};

// The six planes of the view volume (inward normals), from the view-projection matrix.
std::array<Plane, 6> frustum(const Matrix4& vp) {
    std::array<Plane, 6> out;
    const auto row = [&](int r) {
        return std::array<float, 4>{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)};
    };
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A point is inside the view when its clip coordinates satisfy -w <= x, y, z <= w. Each limit
    // becomes one plane: x >= -w is (row 3 + row 0) applied to the point >= 0, and x <= w is (row
    // 3 - row 0) >= 0. The order is left, right, bottom, top, near, far.
    const std::array<std::array<float, 4>, 6> planes = {
        {{r3[0] + r0[0], r3[1] + r0[1], r3[2] + r0[2], r3[3] + r0[3]},
         {r3[0] - r0[0], r3[1] - r0[1], r3[2] - r0[2], r3[3] - r0[3]},
         {r3[0] + r1[0], r3[1] + r1[1], r3[2] + r1[2], r3[3] + r1[3]},
         {r3[0] - r1[0], r3[1] - r1[1], r3[2] - r1[2], r3[3] - r1[3]},
         {r3[0] + r2[0], r3[1] + r2[1], r3[2] + r2[2], r3[3] + r2[3]},
         {r3[0] - r2[0], r3[1] - r2[1], r3[2] - r2[2], r3[3] - r2[3]}}};
    for (size_t i = 0; i < 6; ++i) {
        const Vector3 n{planes[i][0], planes[i][1], planes[i][2]};
        // Dividing all four numbers by the normal's length turns the plane's value into a distance
        // in world units, which sphereVisible() compares with a radius. The lower limit avoids a
        // division by zero for a degenerate matrix.
        const float len = std::max(1e-12f, n.magnitude());
        out[i] = {n / len, planes[i][3] / len};
    }
    return out;
}

// False once the sphere lies wholly behind one plane: at distance -3 a radius of 2 is rejected, a
// radius of 4 is kept. A large sphere near a corner may pass while out of view, which costs a draw
// but does not lose a visible mesh.
bool sphereVisible(const std::array<Plane, 6>& f, const Vector3& c, float r) {
    for (const Plane& p : f)
        if (Vector3::dot(p.n, c) + p.d < -r) return false;
    return true;
}

// Sky, ambient and fog as this frame uses them.
struct Look {
    Color sky, ambient, fogColor;
    bool fog = false;
    float fogStart = 0, fogEnd = 1;
    Vector3 toSun;
    Color sun;
};

const RenderSettings& defaultSettings() {
    static const RenderSettings s;
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct GlRenderer::Impl {
    // The first member, so it is destroyed last: the GL objects declared below are released while
    // this reference still keeps the window alive.
    std::shared_ptr<Window> window;
    GlProgram world, ui;
    // Uniform locations of the world program. The constructor fills this struct by position, so
    // the order here and the order of names there must stay the same.
    struct {
        GLint model, viewProjection, normalMatrix, uvTransform, texture, color, textureMode, lit, toSun,
            sunColor, ambient, cameraPosition, fogColor, fog, ripple, time;
    } wu{};
    struct {
        GLint screenSize, texture, textureMode;
    } uu{};

    // Indexed by the numeric value of PrimitiveType and filled by primitive() at first use.
    std::array<std::unique_ptr<GpuMesh>, 6> primitives;
    std::map<std::string, std::unique_ptr<GpuMesh>> models;  // null: the file could not be read
    // A generated mesh and what proves it current: life ties it to one particular component, hash
    // to the data it was built from, and frame records the last frame that drew it.
    struct Cached {
        std::weak_ptr<const void> life;
        uint64_t hash = 0;
        int frame = 0;
        std::unique_ptr<GpuMesh> mesh;
    };
    // Keyed by component address. An entry not used during a frame is erased at the end of
    // render(), so meshes of destroyed or disabled components do not pile up.
    std::unordered_map<const Component*, Cached> generated;
    struct LoadedTexture {
        GlTexture texture;  // empty: the file could not be read
        float aspect = 1;   // width over height
        int width = 1, height = 1;
    };
    // Keyed by asset path. A std::map does not move its entries when others are added, so a
    // pointer returned by loadTexture() stays good while further textures load.
    std::map<std::string, LoadedTexture> textures;
    // Textures whose pixels change (video frames), kept while their source lives.
    struct LiveUpload {
        std::weak_ptr<const LiveTexture> source;
        LoadedTexture loaded;
        uint64_t version = 0;
    };
    std::map<const LiveTexture*, LiveUpload> liveTextures;
    // One texture per glyph atlas, keyed by the atlas's address, so an atlas has to stay where it
    // is once text has been drawn from it.
    std::unordered_map<const GlyphAtlas*, GlTexture> atlasTextures;
    // A single white pixel. Binding it lets untextured shapes use the same shader path as textured
    // ones, with the result being just their colour.
    GlTexture white;
    GlVertexArray streamVao, uiVao;
    GlBuffer streamVbo, uiVbo;
    FontLibrary fonts;
    // Set when the fonts could not be loaded; the text drawing paths check it and draw nothing,
    // while the rest of the frame goes on as usual.
    bool fontsFailed = false;

    FrameStats stats;
    // The 3D view drawn at a fraction of the window's pixels and stretched up; the UI stays sharp.
    float renderScale = 1;  // asked for; 0 chooses from the measured time
    // The scale chosen by adjustAutoScale(), between 0.5 and 1 and in use only while renderScale
    // is 0.
    float autoScale = 1;
    // Smoothed time of the world's draw in milliseconds; 0 means nothing has been measured yet.
    double worldMsAverage = 0;
    // Plain GL names owned by Impl, 0 when there is no target. They have no wrapper to free them,
    // which is why the destructor calls releaseSceneTarget().
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneW = 0, sceneH = 0;
    bool showStats = false;
    bool finishEachFrame = false;
    double lastRender = 0;
    Counters counters;
    int frame = 0;

    // This frame's view.
    Matrix4 viewProjection;
    // The camera's place and axes, set at the start of drawWorld(). The deferred draws for
    // particles, sprites and text read them to turn their quads toward the viewer.
    Vector3 cameraPosition, cameraRight, cameraUp, cameraForward;
    std::array<Plane, 6> planes{};

    // UI batch.
    std::vector<UiVertex> uiVerts;
    // Texture and mode shared by the vertices waiting in uiVerts. Change them through
    // useUiTexture(), which first draws what is waiting.
    GLuint uiTexture = 0;
    int uiMode = kColorTexture;

    ~Impl() { releaseSceneTarget(); }

    // Frees the off-screen target and zeroes its names and size, so a repeated call does nothing
    // and the next sceneTarget() call starts afresh.
    void releaseSceneTarget() {
        if (sceneFbo) gl::DeleteFramebuffers(1, &sceneFbo);
        if (sceneColor) gl::DeleteRenderbuffers(1, &sceneColor);
        if (sceneDepth) gl::DeleteRenderbuffers(1, &sceneDepth);
        sceneFbo = sceneColor = sceneDepth = 0;
        sceneW = sceneH = 0;
    }

    // The off-screen target the scaled 3D view is drawn into; false where the driver refuses it.
    bool sceneTarget(int w, int h) {
        // The target is kept from frame to frame and made again when the size differs, as after a
        // window resize or a change of scale.
        if (sceneFbo && sceneW == w && sceneH == h) return true;
        releaseSceneTarget();
        gl::GenFramebuffers(1, &sceneFbo);
        gl::GenRenderbuffers(1, &sceneColor);
        gl::GenRenderbuffers(1, &sceneDepth);
        gl::BindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        gl::BindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        gl::BindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The window's framebuffer is bound again on success and failure alike, so the caller
        // binds sceneFbo itself when it wants to draw there.
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            Log::warning("The 3D view draws at full size: no off-screen target at " + std::to_string(w) + "x" +
                         std::to_string(h));
            releaseSceneTarget();
            return false;
        }
        sceneW = w;
        sceneH = h;
        return true;
    }

    // The scale this frame uses. A positive request is held between 0.25 and 1, so 0.1 becomes
    // 0.25 and 2 becomes 1; a request of 0 hands the choice to autoScale.
    float effectiveScale() const { return renderScale > 0 ? std::clamp(renderScale, 0.25f, 1.0f) : autoScale; }

    // Auto scale: the world's draw, measured to the GPU's end now and then, kept within a budget
    // that leaves room for the game and the UI in a 60 Hz frame.
    void adjustAutoScale(double worldMs) {
        // The first measurement is taken as it is; later ones count for 40 percent, so one slow
        // frame does not swing the scale. An average of 10 ms followed by a 20 ms frame gives 14
        // ms.
        worldMsAverage = worldMsAverage <= 0 ? worldMs : worldMsAverage * 0.6 + worldMs * 0.4;
        constexpr double kBudgetMs = 10.0;
        const double pixelsWanted = kBudgetMs / std::max(0.1, worldMsAverage);  // cost ~ pixels
        // Cost follows the pixel count, which grows with the square of the scale, hence the root.
        // At scale 1 and 20 ms, half the pixels are wanted: the root of 0.5 is 0.707, which the
        // next line rounds to 0.7.
        float next = autoScale * static_cast<float>(std::sqrt(pixelsWanted));
        // Rounds to steps of 0.05 and stays within 0.5 to 1. A single step up is then ignored, and
        // a single step down is taken only when the average is above 13 ms.
        next = std::clamp(std::round(next * 20.0f) / 20.0f, 0.5f, 1.0f);
        // Only clear changes, so the picture does not pump.
        if (std::abs(next - autoScale) >= 0.1f || (next < autoScale && worldMsAverage > kBudgetMs * 1.3))
            autoScale = next;
    }

    // Overhead the sky colour, toward the horizon the haze the fog fades into; below it, haze.
    void drawSky(const Camera& cam, int w, int h, const Look& lk) {
        const float aspect = static_cast<float>(w) / static_cast<float>(std::max(1, h));
        // Worked out here because drawSky() runs before drawWorld(), which is what sets this
        // frame's viewProjection member.
        const Matrix4 vp = cam.projectionMatrix(aspect) * cam.viewMatrix();
        const Vector3 pos = cam.transform().position();
        // The camera's heading without its tilt. Looking straight up or down leaves no heading, so
        // horizon stays at -1 and the whole screen is filled with haze.
        Vector3 flat = cam.transform().rotation() * Vector3::forward();
        flat.y = 0;
        float horizon = -1;  // pixels from the top
        if (flat.sqrMagnitude() > 1e-6f) {
            // A point at the camera's own height, far ahead along the heading, projects onto the
            // horizon line. Its y runs from 1 at the top to -1 at the bottom, so on a 600 pixel
            // high view y = 0 becomes pixel 300. The clipW test leaves out a point behind the
            // camera, whose projection would be meaningless.
            const Vector3 far = pos + flat.normalized() * (cam.farClipPlane * 0.8f);
            if (vp.clipW(far) > 0) horizon = (1.0f - vp.multiplyPoint(far).y) * 0.5f * static_cast<float>(h);
        }
        const Color haze = lk.fog ? lk.fogColor : Color{0.85f, 0.9f, 0.95f, 1};
        // With the depth test off nothing is written to the depth buffer either, so the sky stays
        // behind whatever drawWorld() draws next.
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_CULL_FACE);
        gl::Disable(GL_BLEND);
        // The sky is made of rectangles in pixels, which the UI program and UiVertex already
        // handle; the white texture leaves the vertex colours as they are.
        gl::UseProgram(ui.id());
        gl::Uniform2f(uu.screenSize, static_cast<float>(w), static_cast<float>(h));
        gl::Uniform1i(uu.texture, 0);
        gl::Uniform1i(uu.textureMode, kColorTexture);
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindTexture(GL_TEXTURE_2D, white.id());
        gl::BindVertexArray(uiVao.id());
        std::vector<UiVertex> v;
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        // Adds a strip across the full width, shading from c0 at its top to c1 at its bottom. A
        // strip with no height is left out, so callers need not check for it.
        const auto band = [&](float y0, float y1, const Color& c0, const Color& c1) {
            if (y1 <= y0) return;
            const uint32_t a = packColor(c0), b = packColor(c1);
            v.insert(v.end(), {UiVertex{0, y0, 0, 0, a}, UiVertex{fw, y0, 1, 0, a}, UiVertex{fw, y1, 1, 1, b},
                               UiVertex{0, y0, 0, 0, a}, UiVertex{fw, y1, 1, 1, b}, UiVertex{0, y1, 0, 1, b}});
        };
        const float hy = std::clamp(horizon, 0.0f, fh);
        // The haze climbs four tenths of the screen above the horizon; above that, the plain sky.
        const float climb = 0.4f * fh, y0 = horizon - climb;
        // On a 1000 pixel high view with the horizon at 500, climb is 400 and y0 is 100: plain sky
        // down to 100, a blend from 100 to 500, haze below. A horizon above the screen leaves haze
        // alone.
        if (horizon > 0) {
            if (y0 > 0) {
                band(0, y0, lk.sky, lk.sky);
                band(y0, hy, lk.sky, haze);
            } else {
                // The blend began above the screen, so the top edge starts part of the way
                // through. With the horizon at 200 and climb 400, y0 is -200 and the top colour is
                // half sky, half haze.
                band(0, hy, Color::lerp(lk.sky, haze, -y0 / climb), haze);
            }
        }
        band(hy, fh, haze, haze);
        // The array buffer binding is not part of a vertex array, so the buffer has to be bound
        // again before it is refilled.
        gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo.id());
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex)), v.data(),
                       GL_STREAM_DRAW);
        gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
        ++counters.drawCalls;
        gl::BindVertexArray(0);
    }

    // Makes the programs, the white texture and the two reusable vertex arrays; it needs a current
    // GL context. A shader that fails to build throws from here, while missing fonts are logged
    // and cost the text alone.
    explicit Impl(std::shared_ptr<Window> w) : window(std::move(w)) {
        world = link(shaders::kWorldVertex, shaders::kWorldFragment);
        ui = link(shaders::kUiVertex, shaders::kUiFragment);
        // A uniform the shader compiler dropped as unused gives location -1, which later glUniform
        // calls ignore without an error.
        const auto w_ = [&](const char* n) { return gl::GetUniformLocation(world.id(), n); };
        // Filled by position: the names must follow the order of the fields in wu.
        wu = {w_("uModel"),   w_("uViewProjection"), w_("uNormalMatrix"), w_("uUvTransform"), w_("uTexture"),
              w_("uColor"),   w_("uTextureMode"),    w_("uLit"),          w_("uToSun"),       w_("uSunColor"),
              w_("uAmbient"), w_("uCameraPosition"), w_("uFogColor"),     w_("uFog"),
              w_("uRipple"),  w_("uTime")};
        uu = {gl::GetUniformLocation(ui.id(), "uScreenSize"), gl::GetUniformLocation(ui.id(), "uTexture"),
              gl::GetUniformLocation(ui.id(), "uTextureMode")};

        white = GlTexture::create();
        gl::BindTexture(GL_TEXTURE_2D, white.id());
        const uint32_t px = 0xffffffffu;
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        streamVao = GlVertexArray::create();
        streamVbo = GlBuffer::create();
        gl::BindVertexArray(streamVao.id());
        gl::BindBuffer(GL_ARRAY_BUFFER, streamVbo.id());
        // The attributes refer to the buffer object, not to its present contents, so this setup
        // holds although streamVbo is still empty and drawStream() refills it for each draw.
        bindWorldLayout();

        uiVao = GlVertexArray::create();
        uiVbo = GlBuffer::create();
        gl::BindVertexArray(uiVao.id());
        gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo.id());
        const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
        // Attributes 0, 1 and 2 of the UI program: position, texture coordinate, normalised
        // colour. This must mirror the fields of UiVertex.
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(UiVertex, x)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(UiVertex, u)));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                reinterpret_cast<const void*>(offsetof(UiVertex, color)));
        gl::BindVertexArray(0);

        std::string error;
        if (!fonts.load(error)) {
            fontsFailed = true;
            Log::error("Text will not show: " + error);
        }
    }

    // -----------------------------------------------------------------------------------------
    // Resources

    const LoadedTexture* loadTexture(const std::string& assetPath) {
        // Reads an image once and keeps the result, good or bad. A failure is stored as an entry
        // without a texture, so a missing file is tried and logged once rather than on each frame,
        // and the caller gets null.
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
                gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bmp.width, bmp.height, 0, GL_RGBA,
                               GL_UNSIGNED_BYTE, bmp.rgba.data());
                // The minifying filter below reads smaller versions of the image, so they have to
                // exist or the texture would be incomplete. Repeat wrapping lets a material tile
                // its picture through textureScale.
                gl::GenerateMipmap(GL_TEXTURE_2D);
                gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
                gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            }
            it = textures.emplace(assetPath, std::move(t)).first;
        }
        return it->second.texture ? &it->second : nullptr;
    }

    const LoadedTexture* liveTexture(const std::shared_ptr<const LiveTexture>& src) {
        // The pixel array must hold exactly width * height * 4 bytes, 1228800 for 640 x 480,
        // because TexImage2D reads that many without knowing the array's length.
        if (!src || src->width <= 0 || src->height <= 0 ||
            src->rgba.size() != static_cast<size_t>(src->width) * static_cast<size_t>(src->height) * 4)
            return nullptr;
        // Drops the uploads whose source is gone, which frees their GL textures. It runs when a
        // valid live texture is asked for.
        for (auto it = liveTextures.begin(); it != liveTextures.end();)
            it = it->second.source.expired() ? liveTextures.erase(it) : std::next(it);
        LiveUpload& u = liveTextures[src.get()];
        // A slot just made holds an empty source, which counts as expired, so it is set up here.
        // It has no GL texture yet, and that forces the first upload whatever version the source
        // reports.
        if (u.source.expired() || u.source.lock() != src) u = LiveUpload{src, {}, 0};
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
            // The whole image is defined again rather than patched, so the source may change its
            // size between versions; aspect, width and height are updated with it.
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, src->width, src->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           src->rgba.data());
            u.version = src->version;
            u.loaded.aspect = static_cast<float>(src->width) / static_cast<float>(src->height);
            u.loaded.width = src->width;
            u.loaded.height = src->height;
        }
        return &u.loaded;
    }

    // The GL texture for an asset path, or the white pixel when the path is empty or the file
    // could not be loaded. The object is then drawn in its plain colour instead of vanishing.
    GLuint texture(const std::string& assetPath) {
        const LoadedTexture* t = assetPath.empty() ? nullptr : loadTexture(assetPath);
        return t ? t->texture.id() : white.id();
    }

    GLuint atlasTexture(const GlyphAtlas& a) {
        auto& t = atlasTextures[&a];
        if (!t) {
            t = GlTexture::create();
            gl::BindTexture(GL_TEXTURE_2D, t.id());
            // Rows hold one byte per pixel without padding. With GL's default alignment of 4, an
            // atlas 5 pixels wide would be read as if each row took 8 bytes, and the glyphs would
            // come out slanted.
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

    const GpuMesh* primitive(PrimitiveType type) {
        // The type is used as an index before None is ruled out, so each enumerator, None
        // included, must be below the array's size.
        auto& slot = primitives[static_cast<size_t>(type)];
        if (!slot && type != PrimitiveType::None) slot = upload(buildPrimitive(type));
        return slot.get();
    }

    const GpuMesh* model(const std::string& path) {
        // Like loadTexture(), this remembers failures: a null mesh is stored for a model that
        // cannot be read, so the warning comes once and the object is skipped from then on.
        auto it = models.find(path);
        if (it == models.end()) {
            std::unique_ptr<GpuMesh> mesh;
            std::string why;
            const auto file = Assets::resolve(path, why);
            MeshData data;
            if (!file.empty() && loadGltf(file.string(), data, why))
                mesh = upload(data);
            else
                Log::warning("Model '" + path + "' not drawn: " + why);
            it = models.emplace(path, std::move(mesh)).first;
        }
        return it->second.get();
    }

    // A mesh built from a component's data, rebuilt when the data's hash changes.
    const GpuMesh* generatedMesh(const Component& c, uint64_t hash, const std::function<MeshData()>& build) {
        // The address alone does not identify a component, since a new one may be created where an
        // old one was destroyed. Two weak pointers of which neither orders before the other share
        // one owner, so the test below recognises the same living component.
        Cached& e = generated[&c];
        const bool same =
            !e.life.expired() && !e.life.owner_before(c.lifetime()) && !c.lifetime().owner_before(e.life);
        if (!same || e.hash != hash || !e.mesh) {
            e.life = c.lifetime();
            e.hash = hash;
            // build() runs here, during the call, or not at all, so the lambdas passed in may hold
            // plain pointers and references. Data without triangles gives null, which callers
            // skip.
            MeshData data = build();
            e.mesh = data.indices.empty() ? nullptr : upload(data);
        }
        // Marks the entry as used, so the clean-up at the end of render() keeps it.
        e.frame = frame;
        return e.mesh.get();
    }

    // -----------------------------------------------------------------------------------------
    // The world

    void setMaterial(const Material& m, bool lit) {
        // Sets the uniforms that vary by material. glUniform calls act on the program in use, so
        // the world program must be current, as it is from the start of drawWorld().
        const Color c = m.finalColor();
        gl::Uniform4f(wu.color, c.r, c.g, c.b, c.a);
        gl::Uniform4f(wu.uvTransform, m.textureScale.x, m.textureScale.y, m.textureOffset.x,
                      m.textureOffset.y);
        gl::Uniform1i(wu.textureMode, kColorTexture);
        // Lighting needs both sides to agree: a caller that asks for it and a material not marked
        // unlit.
        gl::Uniform1i(wu.lit, lit && !m.unlit ? 1 : 0);
        gl::Uniform1f(wu.ripple, m.ripple);
        gl::BindTexture(GL_TEXTURE_2D, texture(m.texture));
    }

    void setModel(const Matrix4& model) {
        gl::UniformMatrix4fv(wu.model, 1, GL_FALSE, model.data());
        // The normal matrix has to follow each change of model, so the two are set together here.
        // Both arrays are column-major already, hence GL_FALSE for transposing.
        const auto nm = normalMatrix(model);
        gl::UniformMatrix3fv(wu.normalMatrix, 1, GL_FALSE, nm.data());
    }

    // Draws with whatever material is set at the moment, so setMaterial() comes first. The null
    // offset means the start of the index buffer stored in the mesh's vertex array.
    void drawMesh(const GpuMesh& mesh, const Matrix4& model) {
        setModel(model);
        gl::BindVertexArray(mesh.vao.id());
        gl::DrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
        ++counters.drawCalls;
        counters.triangles += mesh.indexCount / 3;
    }

    bool visible(const GpuMesh& mesh, const Matrix4& model) const {
        // Moves the bounding sphere to the world and grows it by the largest of the three axis
        // scales, so it still covers a stretched mesh: radius 0.5 under scale (1, 3, 1) becomes
        // 1.5. The planes are those drawWorld() computed for this frame.
        const Vector3 c = model.multiplyPoint(mesh.centre);
        const float s = std::max({model.multiplyVector({1, 0, 0}).magnitude(),
                                  model.multiplyVector({0, 1, 0}).magnitude(),
                                  model.multiplyVector({0, 0, 1}).magnitude()});
        return sphereVisible(planes, c, mesh.radius * s);
    }

    // Unlit triangles given in world space, drawn with the stream buffer.
    void drawStream(const std::vector<Vertex>& verts, GLuint tex, int mode,
                    const Color& color = Color::white()) {
        if (verts.empty()) return;
        // The uniforms are all set anew because the last material's tiling, lighting or ripple
        // would otherwise carry over into this draw.
        gl::Uniform4f(wu.color, color.r, color.g, color.b, color.a);
        gl::Uniform4f(wu.uvTransform, 1, 1, 0, 0);
        gl::Uniform1i(wu.textureMode, mode);
        gl::Uniform1i(wu.lit, 0);
        gl::Uniform1f(wu.ripple, 0);
        gl::BindTexture(GL_TEXTURE_2D, tex);
        setModel(Matrix4::identity());
        gl::BindVertexArray(streamVao.id());
        gl::BindBuffer(GL_ARRAY_BUFFER, streamVbo.id());
        // Giving the buffer new storage lets several streams be drawn in one frame from the same
        // buffer, without disturbing those already sent.
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(),
                       GL_STREAM_DRAW);
        gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
        ++counters.drawCalls;
        counters.triangles += static_cast<int>(verts.size() / 3);
    }

    // Appends two triangles around a centre. right and up are half the width and half the height,
    // so callers pass half sizes. v0 goes to the upper edge and v1 to the lower, matching images
    // stored from the top row down.
    static void quad(std::vector<Vertex>& out, const Vector3& centre, const Vector3& right, const Vector3& up,
                     const Color& c, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        const uint32_t col = packColor(c);
        const Vector3 n = Vector3::cross(right, up).normalized();
        const Vertex a{centre - right - up, n, {u0, v1}, col}, b{centre + right - up, n, {u1, v1}, col},
            cc{centre + right + up, n, {u1, v0}, col}, d{centre - right + up, n, {u0, v0}, col};
        out.insert(out.end(), {a, b, cc, a, cc, d});
    }

    // Everything drawn this frame, found in one walk over the objects.
    struct Scene {
        const Camera* camera = nullptr;
        const Camera* firstCamera = nullptr;
        const Light* sun = nullptr;
        const RenderSettings* settings = nullptr;
        std::vector<MeshRenderer*> meshes;
        std::vector<TerrainRenderer*> terrains;
        std::vector<RoadRenderer*> roads;
        std::vector<BlobShadow*> shadows;
        std::vector<ParticleSystem*> particles;
        std::vector<SpriteRenderer*> sprites;
        std::vector<TextMesh*> texts;
#if RUT_RENDER_HAS_PHYSICS
        std::vector<TerrainCollider*> terrainColliders;
#endif
    };

    // Sorts active components into one list per kind. Each component lands in the first branch
    // whose type fits. Where one item is wanted, the first found wins, so the walk's order decides
    // between several lights or settings.
    Scene collect() {
        Scene s;
        Engine::current().forEachObject([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return;
            for (const auto& c : o.components()) {
                Component* p = c.get();
                if (!p->isActiveAndEnabled()) continue;
                if (auto* m = dynamic_cast<MeshRenderer*>(p))
                    s.meshes.push_back(m);
                else if (auto* t = dynamic_cast<TerrainRenderer*>(p))
                    s.terrains.push_back(t);
                else if (auto* r = dynamic_cast<RoadRenderer*>(p))
                    s.roads.push_back(r);
                else if (auto* b = dynamic_cast<BlobShadow*>(p))
                    s.shadows.push_back(b);
                else if (auto* ps = dynamic_cast<ParticleSystem*>(p))
                    s.particles.push_back(ps);
                else if (auto* sp = dynamic_cast<SpriteRenderer*>(p))
                    s.sprites.push_back(sp);
                else if (auto* tm = dynamic_cast<TextMesh*>(p))
                    s.texts.push_back(tm);
                else if (auto* cam = dynamic_cast<Camera*>(p)) {
                    // As Camera::main() chooses.
                    if (cam->isMain && !s.camera) s.camera = cam;
                    // Remembered in case no enabled camera is marked as main; it is then used
                    // after the walk.
                    if (!s.firstCamera) s.firstCamera = cam;
                } else if (auto* l = dynamic_cast<Light*>(p)) {
                    if (!s.sun) s.sun = l;
                } else if (auto* rs = dynamic_cast<RenderSettings*>(p)) {
                    if (!s.settings) s.settings = rs;
                }
#if RUT_RENDER_HAS_PHYSICS
                else if (auto* tc = dynamic_cast<TerrainCollider*>(p)) {
                    // Terrain that exists only for physics is drawn from its collider. An object
                    // that also has a TerrainRenderer is left to that one, so the ground is not
                    // drawn twice.
                    if (!o.getComponent<TerrainRenderer>()) s.terrainColliders.push_back(tc);
                }
#endif
            }
        });
        if (!s.camera) s.camera = s.firstCamera;
        return s;
    }

    static Look look(const Scene& s) {
        // Settles the choice between the scene's settings and the defaults once, so drawSky() and
        // drawWorld() work from the same values.
        const RenderSettings& rs = s.settings ? *s.settings : defaultSettings();
        Look l;
        l.sky = rs.skyColor;
        l.ambient = rs.ambientColor;
        l.fog = rs.fog;
        l.fogColor = rs.fogColor;
        l.fogStart = rs.fogStart;
        l.fogEnd = rs.fogEnd;
        if (const Light* sun = s.sun) {
            // The shader is given the direction toward the sun, the opposite of the way its light
            // travels.
            l.toSun = -sun->direction().normalized();
            l.sun = Color{sun->color.r * sun->intensity, sun->color.g * sun->intensity,
                          sun->color.b * sun->intensity};
        } else {
            // Scenes without a light still read as solid: a default sun high behind the camera's usual side.
            l.toSun = Vector3{-0.35f, 0.85f, -0.4f}.normalized();
            l.sun = Color{0.75f, 0.73f, 0.68f};
        }
        return l;
    }

    // The ground under a point: height and normal, from physics where it is built in, else from
    // terrains, else the plane y = 0.
    bool groundUnder(const Scene& s, const SceneObject& o, const Vector3& p, float range, Vector3& hit,
                     Vector3& normal) const {
#if RUT_RENDER_HAS_PHYSICS
        RaycastHit h;
        // The object's own layer is taken out of the mask so that its own collider does not catch
        // the ray. For layer 3 this clears the bit with value 8; other objects on that layer are
        // passed over as well.
        const LayerMask mask{Physics::kDefaultRaycastLayers.value & ~(1u << o.layer())};
        // The ray starts slightly above p, so a point resting exactly on a surface still finds it.
        // If nothing is hit, the search goes on with the terrains below.
        if (Physics::raycast(p + Vector3::up() * 0.05f, Vector3::down(), range, mask, h)) {
            hit = h.point;
            normal = h.normal;
            return true;
        }
#else
        (void)o;
#endif
        bool found = false;
        float best = -1e30f;
        const auto consider = [&](const Transform& t, const std::function<float(float, float)>& heightAt,
                                  float sx, float sz) {
            // The test runs in the terrain's own space, where its ground spans 0 to sx and 0 to
            // sz, so a moved or turned terrain needs no special handling.
            const Vector3 local = t.inverseTransformPoint(p);
            if (local.x < 0 || local.z < 0 || local.x > sx || local.z > sz) return;
            // Distance to the neighbouring height samples used for the slope: a hundredth of the
            // width, at least 0.05. A terrain 200 wide samples 2 units to either side.
            const float e = std::max(0.05f, sx * 0.01f);
            const float h0 = heightAt(local.x, local.z);
            const Vector3 w = t.transformPoint({local.x, h0, local.z});
            // Ground more than 0.05 above the point is not under it. Of the rest the highest wins,
            // so with stacked terrains the shadow falls on the nearest one below.
            if (w.y > p.y + 0.05f || w.y <= best) return;
            best = w.y;
            hit = w;
            const float hx =
                heightAt(std::min(sx, local.x + e), local.z) - heightAt(std::max(0.0f, local.x - e), local.z);
            const float hz =
                heightAt(local.x, std::min(sz, local.z + e)) - heightAt(local.x, std::max(0.0f, local.z - e));
            // Height differences to either side give the slope. Level ground yields (0, 2e, 0),
            // straight up; ground rising 1 per unit along x yields (-2e, 2e, 0), leaning back by
            // 45 degrees. The samples are clamped so as not to leave the terrain.
            normal = t.transformDirection(Vector3{-hx, 2 * e, -hz}.normalized()).normalized();
            found = true;
        };
        for (const TerrainRenderer* t : s.terrains)
            consider(
                t->transform(), [t](float x, float z) { return t->heightAt(x, z); }, t->size.x, t->size.y);
#if RUT_RENDER_HAS_PHYSICS
        for (const TerrainCollider* t : s.terrainColliders)
            consider(
                t->transform(), [t](float x, float z) { return t->heightAt(x, z); }, t->size().x,
                t->size().y);
#endif
        // A terrain under the point settles the answer, even when it is out of range; the plane y
        // = 0 is tried only where there is none.
        if (found) return p.y - hit.y <= range;
        if (p.y < 0 || p.y > range) return false;
        hit = {p.x, 0, p.z};
        normal = Vector3::up();
        return true;
    }

    // Draws the 3D scene into the bound framebuffer of w by h pixels. Opaque meshes, terrains and
    // roads go first and fill the depth buffer, then shadows, then the remaining blended things
    // sorted by distance. The camera members are set first because visible() and the deferred
    // draws read them.
    void drawWorld(const Scene& s, const Camera& cam, int w, int h, const Look& lk) {
        const float aspect = static_cast<float>(w) / static_cast<float>(std::max(1, h));
        viewProjection = cam.projectionMatrix(aspect) * cam.viewMatrix();
        planes = frustum(viewProjection);
        const Quaternion rot = cam.transform().rotation();
        cameraPosition = cam.transform().position();
        cameraRight = rot * Vector3::right();
        cameraUp = rot * Vector3::up();
        cameraForward = rot * Vector3::forward();

        gl::UseProgram(world.id());
        gl::UniformMatrix4fv(wu.viewProjection, 1, GL_FALSE, viewProjection.data());
        gl::Uniform1i(wu.texture, 0);
        gl::Uniform3f(wu.toSun, lk.toSun.x, lk.toSun.y, lk.toSun.z);
        gl::Uniform3f(wu.sunColor, lk.sun.r, lk.sun.g, lk.sun.b);
        gl::Uniform3f(wu.ambient, lk.ambient.r, lk.ambient.g, lk.ambient.b);
        gl::Uniform3f(wu.cameraPosition, cameraPosition.x, cameraPosition.y, cameraPosition.z);
        gl::Uniform3f(wu.fogColor, lk.fogColor.r, lk.fogColor.g, lk.fogColor.b);
        gl::Uniform3f(wu.fog, lk.fogStart, lk.fogEnd, lk.fog ? 1.0f : 0.0f);
        // Wrapped at 1000 seconds because a float loses fine steps as it grows, which would make
        // animation jerk after a long run.
        gl::Uniform1f(wu.time, static_cast<float>(std::fmod(Time::time(), 1000.0)));
        gl::ActiveTexture(GL_TEXTURE0);

        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LEQUAL);
        gl::DepthMask(GL_TRUE);
        gl::Enable(GL_CULL_FACE);
        gl::CullFace(GL_BACK);
        gl::FrontFace(GL_CW);  // our meshes face along cross(b - a, c - a) in a left-handed world
        gl::Disable(GL_BLEND);

        // A blended draw put off until its place in the order is known: its distance from the
        // camera and the call that performs it.
        struct Later {
            float depth;
            std::function<void()> draw;
        };
        std::vector<Later> transparent;
        // Distance along the viewing direction, not in a straight line, so things side by side on
        // a plane facing the camera count as equally far.
        const auto depthOf = [&](const Vector3& p) {
            return Vector3::dot(p - cameraPosition, cameraForward);
        };

        for (MeshRenderer* m : s.meshes) {
            // A model path takes precedence over the primitive. A null mesh means no primitive was
            // chosen or the file could not be read.
            const GpuMesh* mesh = m->model.empty() ? primitive(m->primitive) : model(m->model);
            if (!mesh) continue;
            const Matrix4 mm = worldMatrix(m->transform());
            if (!visible(*mesh, mm)) continue;
            // An alpha just below 1 is enough to count as blended, even when the material is not
            // flagged; drawn with the opaque meshes it would show no transparency.
            if (m->material.transparent || m->material.finalColor().a < 0.999f) {
                // The draw runs later, so it holds a Ref and checks it, while mesh and matrix are
                // captured as they are now. The mesh pointer stays good because cached meshes are
                // not erased before the end of render().
                Ref<MeshRenderer> ref(m);
                transparent.push_back({depthOf(mm.multiplyPoint(mesh->centre)), [this, ref, mesh, mm] {
                                           if (!ref) return;
                                           // The loop that runs these draws turns culling off
                                           // before each one, for the sake of flat quads, so a
                                           // mesh has to turn it on again.
                                           gl::Enable(GL_CULL_FACE);
                                           setMaterial(ref->material, true);
                                           drawMesh(*mesh, mm);
                                       }});
                continue;
            }
            setMaterial(m->material, true);
            drawMesh(*mesh, mm);
        }
        for (TerrainRenderer* t : s.terrains) {
            if (!t->valid()) continue;
            // The hash takes in everything buildTerrain() is given, so a change to any of it
            // rebuilds the mesh. An input added to the builder must be added here too, or edits to
            // it would go unseen. The material is left out, since it is applied at draw time.
            uint64_t hsh =
                hashBytes(1469598103934665603ull, t->heights.data(), t->heights.size() * sizeof(float));
            hsh =
                hashValue(hashValue(hashValue(hashValue(hsh, t->columns), t->rows), t->size), t->heightScale);
            hsh = hashValue(hsh, t->textureRepeat);
            const GpuMesh* mesh = generatedMesh(*t, hsh, [t] {
                return buildTerrain(t->heights, t->columns, t->rows, t->size, t->heightScale,
                                    t->textureRepeat);
            });
            if (!mesh) continue;
            setMaterial(t->material, true);
            drawMesh(*mesh, worldMatrix(t->transform()));
        }
#if RUT_RENDER_HAS_PHYSICS
        for (TerrainCollider* t : s.terrainColliders) {
            const auto& hs = t->heights();
            // A surface needs at least two samples each way, and the array must match the grid: 65
            // columns by 33 rows need 2145 heights. Anything else is not drawn.
            if (t->columns() < 2 || t->rows() < 2 ||
                hs.size() != static_cast<size_t>(t->columns()) * static_cast<size_t>(t->rows()))
                continue;
            uint64_t hsh = hashBytes(1469598103934665603ull, hs.data(), hs.size() * sizeof(float));
            hsh = hashValue(hashValue(hashValue(hashValue(hsh, t->columns()), t->rows()), t->size()),
                            t->heightScale());
            const GpuMesh* mesh = generatedMesh(*t, hsh, [t] {
                return buildTerrain(t->heights(), t->columns(), t->rows(), t->size(), t->heightScale(),
                                    {8, 8});
            });
            if (!mesh) continue;
            // A collider has no material of its own, so a fixed colour is used.
            Material ground;
            ground.color = {0.47f, 0.52f, 0.33f, 1};
            setMaterial(ground, true);
            drawMesh(*mesh, worldMatrix(t->transform()));
        }
#endif
        for (RoadRenderer* r : s.roads) {
            uint64_t hsh =
                hashBytes(1469598103934665603ull, r->points.data(), r->points.size() * sizeof(Vector3));
            // Together with the points, these are all the inputs of buildRoad(), so a moved point
            // or a new width rebuilds the strip.
            hsh = hashValue(hashValue(hashValue(hsh, r->width), r->textureLength), r->lift);
            const GpuMesh* mesh = generatedMesh(
                *r, hsh, [r] { return buildRoad(r->points, r->width, r->textureLength, r->lift); });
            if (!mesh) continue;
            const Matrix4 mm = worldMatrix(r->transform());
            // Here the flag alone decides; unlike for meshes, an alpha below 1 does not move a
            // road among the blended things.
            if (r->material.transparent) {
                Ref<RoadRenderer> ref(r);
                transparent.push_back({depthOf(mm.multiplyPoint(mesh->centre)), [this, ref, mesh, mm] {
                                           if (!ref) return;
                                           gl::Enable(GL_CULL_FACE);
                                           setMaterial(ref->material, true);
                                           drawMesh(*mesh, mm);
                                       }});
                continue;
            }
            setMaterial(r->material, true);
            drawMesh(*mesh, mm);
        }

        // Blended things: no depth writes, back to front.
        gl::Enable(GL_BLEND);
        // Colour is mixed by the source's alpha, while alpha itself adds up as coverage: over an
        // alpha of 1 the result is a + 1 * (1 - a) = 1, so an opaque background stays opaque.
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // The depth test stays on, so solid things still hide blended ones. Only writing stops, as
        // otherwise a nearly clear quad could blot out another one behind it.
        gl::DepthMask(GL_FALSE);

        // Shadows first: they lie on the ground, under everything else blended.
        std::vector<Vertex> shadowVerts;
        // The shadows are gathered into one list and drawn with a single call. An object higher
        // than maxHeight above the ground casts none.
        for (BlobShadow* b : s.shadows) {
            const Vector3 p = b->transform().position();
            Vector3 hit, n;
            if (b->maxHeight <= 0 || !groundUnder(s, b->object(), p, b->maxHeight, hit, n)) continue;
            const float rise = std::max(0.0f, p.y - hit.y);
            // The shadow thins out evenly with height: for a maxHeight of 4, an object 1 above the
            // ground keeps 0.75 of its opacity.
            const float fade = 1.0f - std::clamp(rise / b->maxHeight, 0.0f, 1.0f);
            if (fade <= 0) continue;
            // A frame on the ground turned with the object's heading.
            Vector3 fwd = Vector3::projectOnPlane(b->transform().forward(), n).normalized();
            // An object facing along the ground's normal leaves almost nothing after projection,
            // so the world's forward direction takes its place.
            if (fwd.sqrMagnitude() < 0.5f) fwd = Vector3::projectOnPlane(Vector3::forward(), n).normalized();
            const Vector3 right = Vector3::cross(n, fwd).normalized();
            const float half = b->size * 0.5f;
            // Above the road strips laid over the ground, which the ray does not see.
            quad(shadowVerts, hit + n * 0.09f, right * half, fwd * half, Color{0, 0, 0, b->opacity * fade});
        }
        if (!shadowVerts.empty()) {
            gl::Enable(GL_POLYGON_OFFSET_FILL);
            // Negative offsets pull the shadows toward the viewer in depth, so they do not flicker
            // against the ground they lie on.
            gl::PolygonOffset(-1, -2);
            gl::Disable(GL_CULL_FACE);
            drawStream(shadowVerts, white.id(), kSoftDot);
            gl::Disable(GL_POLYGON_OFFSET_FILL);
        }

        for (ParticleSystem* ps : s.particles) {
            if (ps->particles().empty()) continue;
            Ref<ParticleSystem> ref(ps);
            // A particle system is sorted as a whole by its own position; its particles are drawn
            // in list order. The quads are built when the draw runs, from the camera axes of this
            // frame.
            transparent.push_back(
                {depthOf(ps->transform().position()), [this, ref] {
                     if (!ref) return;
                     std::vector<Vertex> v;
                     v.reserve(ref->particles().size() * 6);
                     for (const auto& p : ref->particles()) {
                         const float half = ref->sizeOf(p) * 0.5f;
                         quad(v, p.position, cameraRight * half, cameraUp * half, ref->colorOf(p));
                     }
                     const bool textured = !ref->sprite.path.empty();
                     // Without a sprite the texture is the white pixel, and the soft dot mode
                     // keeps the particles from showing as hard squares.
                     drawStream(v, texture(ref->sprite.path), textured ? kColorTexture : kSoftDot);
                 }});
        }
        for (SpriteRenderer* sp : s.sprites) {
            Ref<SpriteRenderer> ref(sp);
            transparent.push_back({depthOf(sp->transform().position()), [this, ref] {
                                       if (!ref) return;
                                       const Transform& t = ref->transform();
                                       // The scale sets the size alone: its absolute value is
                                       // used, so a negative scale does not mirror the sprite.
                                       const Vector3 scale = t.lossyScale();
                                       const Vector3 right = ref->faceCamera ? cameraRight : t.right();
                                       const Vector3 up = ref->faceCamera ? cameraUp : t.up();
                                       std::vector<Vertex> v;
                                       quad(v, t.position(), right * (ref->size.x * 0.5f * std::abs(scale.x)),
                                            up * (ref->size.y * 0.5f * std::abs(scale.y)),
                                            ref->color * ref->sprite.color);
                                       drawStream(v, texture(ref->sprite.path), kColorTexture);
                                   }});
        }
        for (TextMesh* tm : s.texts) {
            if (tm->text.empty() || fontsFailed) continue;
            Ref<TextMesh> ref(tm);
            transparent.push_back({depthOf(tm->transform().position()), [this, ref] {
                                       if (!ref) return;
                                       drawTextMesh(*ref);
                                   }});
        }
        // Farthest first, so nearer things blend over what lies behind them. The sort is stable,
        // so items at equal depth keep the order they were added in and do not swap from frame to
        // frame.
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const Later& a, const Later& b) { return a.depth > b.depth; });
        // Quads made here face either way; only meshes cull.
        for (const Later& l : transparent) {
            gl::Disable(GL_CULL_FACE);
            l.draw();
        }
        // Depth writing has to be on again, since clearing the depth buffer also obeys this mask.
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_CULL_FACE);
        gl::BindVertexArray(0);
    }

    void drawTextMesh(const TextMesh& tm) {
        constexpr float kBake = 64;  // pixels per em the world's text is laid out at
        TextLayoutSettings ls;
        ls.pixelSize = kBake;
        ls.unitScale = kBake;
        ls.alignment = tm.alignment;
        ls.wrap = false;
        ls.color = tm.color;
        const TextLayout layout = layoutText(tm.text, ls, fonts);
        const Transform& t = tm.transform();
        const Vector3 scale = t.lossyScale();
        // Turns layout pixels into world units: one em is 64 pixels, so with characterSize 0.5 it
        // measures 64 * 0.5 / 64 = 0.5 units before the object's scale.
        const float k = tm.characterSize / kBake;
        const Vector3 right = (tm.faceCamera ? cameraRight : t.right()) * (k * std::abs(scale.x));
        const Vector3 up = (tm.faceCamera ? cameraUp : t.up()) * (k * std::abs(scale.y));
        const Vector3 origin = t.position();
        // Glyphs are grouped by atlas, because one draw can use a single texture; text from one
        // atlas takes one draw call.
        std::map<const GlyphAtlas*, std::vector<Vertex>> batches;
        for (const LaidGlyph& g : layout.glyphs) {
            auto& v = batches[g.atlas];
            // The layout's y grows downward and the world's up points the other way, hence the
            // minus sign.
            const Vector3 c = origin + right * ((g.x0 + g.x1) * 0.5f) - up * ((g.y0 + g.y1) * 0.5f);
            quad(v, c, right * ((g.x1 - g.x0) * 0.5f), up * ((g.y1 - g.y0) * 0.5f), g.color, g.u0, g.v0, g.u1,
                 g.v1);
        }
        for (auto& [atlas, v] : batches) drawStream(v, atlasTexture(*atlas), kCoverageTexture);
    }

    // -----------------------------------------------------------------------------------------
    // The UI

    void flushUi() {
        // Sends the waiting quads as one draw and empties the list while keeping its memory. The
        // UI program and uiVao must be in use. Triangles are drawn in the order they were added,
        // so later elements cover earlier ones.
        if (uiVerts.empty()) return;
        gl::Uniform1i(uu.textureMode, uiMode);
        gl::BindTexture(GL_TEXTURE_2D, uiTexture);
        gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo.id());
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts.size() * sizeof(UiVertex)),
                       uiVerts.data(), GL_STREAM_DRAW);
        gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVerts.size()));
        ++counters.drawCalls;
        counters.triangles += static_cast<int>(uiVerts.size() / 3);
        uiVerts.clear();
    }

    void useUiTexture(GLuint tex, int mode) {
        // Call this before adding quads. Quads with the same texture and mode go on sharing a
        // draw; on a change the waiting ones are drawn first, since they belong to the old
        // texture.
        if (tex == uiTexture && mode == uiMode) return;
        flushUi();
        uiTexture = tex;
        uiMode = mode;
    }

    // Turns about a pivot (pixels) that the element's and its ancestors' z rotations add, innermost first.
    struct Turn {
        Vector2 pivot;
        float cos, sin;
    };
    // The turns that addUi() applies to each vertex. computeTurns() replaces them for each
    // element, and drawUi() clears them before drawing the statistics.
    std::vector<Turn> turns;

    void addUi(UiVertex v) {
        for (const Turn& t : turns) {
            // Counter-clockwise as seen, in y-down pixels.
            const float dx = v.x - t.pivot.x, dy = v.y - t.pivot.y;
            // For a turn of 90 degrees, cos is 0 and sin is 1: a corner 10 pixels right of the
            // pivot moves to 10 pixels above it.
            v.x = t.pivot.x + dx * t.cos + dy * t.sin;
            v.y = t.pivot.y - dx * t.sin + dy * t.cos;
        }
        uiVerts.push_back(v);
    }

    // Pixels, y down.
    void uiQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                const Color& c) {
        const uint32_t col = packColor(c);
        const UiVertex a{x0, y0, u0, v0, col}, b{x1, y0, u1, v0, col}, cc{x1, y1, u1, v1, col},
            d{x0, y1, u0, v1, col};
        for (const UiVertex& v : {a, b, cc, a, cc, d}) addUi(v);
    }

    void computeTurns(const SceneObject& o, const Canvas& canvas) {
        turns.clear();
        // Walks from the element up to its canvas, so inner turns come first in the list. Each
        // pivot is taken from worldRect() before any turn; applying the inner ones first lets each
        // outer turn carry the result along with it.
        for (const Transform* t = &o.transform(); t; t = t->parent()) {
            const SceneObject& obj = t->object();
            if (obj.getComponent<Canvas>()) break;
            const float z = t->localEulerAngles().z;
            // Angles next to 0 or 360 are skipped, which leaves most elements with an empty list
            // and their corners exactly on their computed pixels.
            if (std::abs(z) < 1e-3f || std::abs(z - 360.0f) < 1e-3f) continue;
            const auto* rt = obj.getComponent<RectTransform>();
            if (!rt) continue;
            const Rect r = rt->worldRect();
            const Vector2 pivot =
                canvas.toScreen({r.x + r.width * rt->pivot.x, r.y + r.height * rt->pivot.y});
            const float a = z * Mathf::Deg2Rad;
            turns.push_back({pivot, std::cos(a), std::sin(a)});
        }
    }

    // The frame an image without a picture gets by default: buttons the rounded button, other boxes
    // short of the whole screen a rounded card, so every screen shares one look without asking.
    struct DefaultFrame {
        const char* path = nullptr;
        float border = 0;  // of the picture, pixels
        float corner = 0;  // on screen, pixels
    };
    DefaultFrame defaultFrame(const Image& img, float w, float h, float unitScale) const {
        // An image with its own picture, a live texture, a partial fill or the flat look keeps its
        // plain drawing; the empty result has a null path.
        if (!img.sprite.path.empty() || img.liveTexture || img.type == ImageType::Filled || img.look == ImageLook::Flat)
            return {};
        const float shortSide = std::min(w, h);
        // Covering at least 95 percent of both width and height counts as a backdrop. That and a
        // short side under 14 pixels rule out the frame only when the look is left on automatic.
        const bool wholeScreen = w >= static_cast<float>(window->drawableWidth()) * 0.95f &&
                                 h >= static_cast<float>(window->drawableHeight()) * 0.95f;
        if (img.look == ImageLook::Auto && (wholeScreen || shortSide < 14.0f)) return {};
        const bool isButton = img.getComponent<Button>() != nullptr;
        // The corner is limited to half the shorter side, where the rounding becomes a full half
        // circle. A button of 200 x 60 at unit scale 1 gets 30 rather than 44.
        const float corner = std::min(shortSide * 0.5f, (isButton ? 44.0f : 36.0f) * unitScale);
        return {isButton ? "ui/button.png" : "ui/panel.png", 40.0f, corner};
    }

    // Nine pieces: the corners kept whole at `b` pixels on screen, edges and middle stretched.
    void slicedQuad(float x0, float y0, float x1, float y1, float b, float uvBorderX, float uvBorderY,
                    const Color& c) {
        // Keeps opposite corners from overlapping in a small box: at 50 pixels high, a border of
        // 36 becomes 25. The middle row then has no height, and the test in the loop leaves it
        // out.
        b = std::min({b, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f});
        const float xs[4] = {x0, x0 + b, x1 - b, x1}, ys[4] = {y0, y0 + b, y1 - b, y1};
        const float us[4] = {0, uvBorderX, 1 - uvBorderX, 1}, vs[4] = {0, uvBorderY, 1 - uvBorderY, 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                    uiQuad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], c);
    }

    void drawImage(const Image& img, float x0, float y0, float x1, float y1, float alpha, float unitScale) {
        Color c = img.color * img.sprite.color;
        c.a *= alpha;
        if (c.a <= 0) return;
        // If the frame's picture cannot be loaded, control falls through and the image is drawn as
        // a plain rectangle.
        if (const DefaultFrame f = defaultFrame(img, x1 - x0, y1 - y0, unitScale); f.path) {
            if (const LoadedTexture* t = loadTexture(f.path)) {
                useUiTexture(t->texture.id(), kColorTexture);
                const float uvx = f.border / static_cast<float>(t->width), uvy = f.border / static_cast<float>(t->height);
                slicedQuad(x0, y0, x1, y1, f.corner, uvx, uvy, c);
                return;
            }
        }
        GLuint tex = white.id();
        // A live texture wins over the sprite's file, and with neither the white pixel gives a
        // plain coloured box.
        const LoadedTexture* t = liveTexture(img.liveTexture);
        if (!t && !img.sprite.path.empty()) t = loadTexture(img.sprite.path);
        if (t) {
            tex = t->texture.id();
            // The border is given in picture pixels: 16 in a picture 64 wide is a quarter of the
            // texture, while on screen it takes 16 * unitScale pixels. This branch returns, so
            // preserveAspect does not affect sliced images.
            if (img.type == ImageType::Sliced && img.sliceBorder > 0) {
                useUiTexture(tex, kColorTexture);
                slicedQuad(x0, y0, x1, y1, img.sliceBorder * unitScale, img.sliceBorder / static_cast<float>(t->width),
                           img.sliceBorder / static_cast<float>(t->height), c);
                return;
            }
            if (img.preserveAspect) {
                // Fit the picture's shape inside the rectangle.
                const float w = x1 - x0, h = y1 - y0, want = t->aspect;
                // A box wider than the picture keeps its height and loses width on both sides. A
                // square picture in 200 x 100 is drawn 100 wide, starting 50 pixels in. Otherwise
                // the height is trimmed the same way.
                if (w / std::max(1e-6f, h) > want) {
                    const float nw = h * want;
                    x0 += (w - nw) * 0.5f;
                    x1 = x0 + nw;
                } else {
                    const float nh = w / std::max(1e-6f, want);
                    y0 += (h - nh) * 0.5f;
                    y1 = y0 + nh;
                }
            }
        }
        useUiTexture(tex, kColorTexture);
        if (img.type != ImageType::Filled) {
            uiQuad(x0, y0, x1, y1, 0, 0, 1, 1, c);
            return;
        }
        // For a partial fill the texture coordinates are cut along with the rectangle, so the
        // picture is uncovered bit by bit instead of being squeezed.
        const float f = Mathf::clamp01(img.fillAmount);
        if (f <= 0) return;
        switch (img.fillMethod) {
            case FillMethod::Horizontal:
                uiQuad(x0, y0, x0 + (x1 - x0) * f, y1, 0, 0, f, 1, c);
                break;
            case FillMethod::Vertical:  // from the bottom up
                // At a quarter full, the lowest quarter of the box shows the picture from v = 0.75
                // to 1, its bottom part, since v grows downward.
                uiQuad(x0, y1 - (y1 - y0) * f, x1, y1, 0, 1 - f, 1, 1, c);
                break;
            case FillMethod::Radial360:
                radialFill(x0, y0, x1, y1, f, c);
                break;
        }
    }

    // A pie from the bottom, clockwise on screen, cut exactly at the rectangle's corners.
    void radialFill(float x0, float y0, float x1, float y1, float fill, const Color& c) {
        const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, hw = (x1 - x0) * 0.5f,
                    hh = (y1 - y0) * 0.5f;
        if (hw <= 0 || hh <= 0) return;
        const float end = fill * 2.0f * Mathf::PI;
        // Angle 0 points down the screen; it grows toward the left (clockwise as seen).
        const auto dir = [](float a) { return Vector2{-std::sin(a), std::cos(a)}; };
        const auto angleOf = [](float dx, float dy) {
            float a = std::atan2(-dx, dy);
            return a < 0 ? a + 2.0f * Mathf::PI : a;
        };
        // The pie is a fan of triangles, and the outline of a rectangle bends only at its corners.
        // So the cuts are the start, each corner already passed, and the end. For a square a
        // quarter full, the corner at 45 degrees lies inside and two triangles result.
        std::vector<float> angles{0.0f};
        for (const Vector2 corner :
             {Vector2{-hw, hh}, Vector2{-hw, -hh}, Vector2{hw, -hh}, Vector2{hw, hh}}) {
            const float a = angleOf(corner.x, corner.y);
            if (a > 0 && a < end) angles.push_back(a);
        }
        angles.push_back(end);
        std::sort(angles.begin(), angles.end());
        const auto edge = [&](float a) {
            const Vector2 d = dir(a);
            // The ray from the centre leaves the rectangle at whichever side it reaches first. A
            // direction parallel to a side never reaches it, so that distance is set to a huge
            // number instead of dividing by almost zero.
            const float t = std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f,
                                     std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f);
            return Vector2{cx + d.x * t, cy + d.y * t};
        };
        const uint32_t col = packColor(c);
        const auto vert = [&](const Vector2& p) {
            // Texture coordinates follow from the position in the full rectangle, so the picture
            // stays put while the pie grows.
            return UiVertex{p.x, p.y, (p.x - x0) / (x1 - x0), (p.y - y0) / (y1 - y0), col};
        };
        for (size_t i = 0; i + 1 < angles.size(); ++i) {
            // A corner almost at the end angle would leave a triangle too thin to see.
            if (angles[i + 1] - angles[i] < 1e-6f) continue;
            for (const UiVertex& v : {vert({cx, cy}), vert(edge(angles[i])), vert(edge(angles[i + 1]))})
                addUi(v);
        }
    }

    // Big text, numbers and button labels take the title face with an outline.
    static bool titleStyle(const Text& t, bool buttonLabel) {
        // An explicit style decides at once. Under Auto, button labels and sizes from 60 up are
        // titles, and so is short text with a digit and at most four letters: "Lvl 3" passes,
        // "Level 3" has five letters and does not. Only the letters a to z, in either case, are
        // counted.
        if (t.style != TextStyle::Auto) return t.style == TextStyle::Title;
        if (buttonLabel || t.fontSize >= 60) return true;
        const std::string plain = t.plainText();
        int digits = 0, letters = 0;
        for (const char ch : plain) {
            digits += ch >= '0' && ch <= '9';
            letters += (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        }
        return digits > 0 && letters <= 4;
    }

    static bool isButtonLabel(const Text& t) {
        // True for text on a button object itself or on its direct child, unless the text's object
        // carries an InputField.
        if (t.getComponent<Button>()) return true;
        const Transform* parent = t.transform().parent();
        return parent && parent->object().getComponent<Button>() && !t.getComponent<InputField>();
    }

    void drawText(const Text& t, float x0, float y0, float x1, float y1, float unitScale, float alpha) {
        if (fontsFailed) return;
        const bool label = isButtonLabel(t);
        if (label) {
            // Labels keep clear of their button's rounded edge.
            const float padX = std::max(0.08f * (x1 - x0), 0.22f * (y1 - y0)), padY = 0.1f * (y1 - y0);
            // On a button of 200 x 50, padX is the larger of 16 and 11 and padY is 5, leaving 168
            // x 40 for the text. Padding that would leave 4 pixels or less is skipped, so a tiny
            // button keeps its full area.
            if (x1 - x0 > 2 * padX + 4) x0 += padX, x1 -= padX;
            if (y1 - y0 > 2 * padY + 4) y0 += padY, y1 -= padY;
        }
        TextLayoutSettings ls;
        ls.x = x0;
        ls.y = y0;
        ls.width = x1 - x0;
        ls.height = y1 - y0;
        // Font sizes are in canvas units; unitScale turns them into screen pixels.
        ls.pixelSize = t.fontSize * unitScale;
        ls.unitScale = unitScale;
        ls.alignment = t.alignment;
        // Button labels stay on their lines and are shrunk below if they do not fit.
        ls.wrap = t.wrap && !label;
        ls.richText = t.richText;
        ls.color = t.color;
        ls.title = titleStyle(t, label);
        TextLayout layout = layoutText(t.text, ls, fonts);
        if (label && layout.width > 0 && layout.height > 0) {
            // A label too long for its button shrinks to fit rather than running over the edge.
            const float k = std::min({1.0f, ls.width / layout.width, ls.height / layout.height});
            if (k < 0.999f) {
                // The text is laid out again at the smaller size. Text 210 wide in a space of 168
                // gives k = 0.8, and the further 0.98 leaves a little room, as glyph widths need
                // not shrink exactly in step.
                ls.pixelSize *= k * 0.98f;
                ls.unitScale *= k * 0.98f;
                layout = layoutText(t.text, ls, fonts);
            }
        }
        if (ls.title) {
            // The outline is eight dark copies of each glyph, shifted around it by o and half of o
            // further down, which makes the lower edge heavier. At 40 pixels, o is 2.2. The
            // outlines of the whole text are drawn before its letters, so no outline covers a
            // neighbouring letter.
            const float o = std::max(1.0f, ls.pixelSize * 0.055f);
            static constexpr float kDirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                                  {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
            for (const LaidGlyph& g : layout.glyphs) {
                Color c{0.08f, 0.07f, 0.06f, g.color.a * alpha * 0.85f};
                if (c.a <= 0) continue;
                useUiTexture(atlasTexture(*g.atlas), kCoverageTexture);
                for (const auto& d : kDirs)
                    uiQuad(g.x0 + d[0] * o, g.y0 + d[1] * o + o * 0.5f, g.x1 + d[0] * o, g.y1 + d[1] * o + o * 0.5f,
                           g.u0, g.v0, g.u1, g.v1, c);
            }
        }
        for (const LaidGlyph& g : layout.glyphs) {
            Color c = g.color;
            c.a *= alpha;
            if (c.a <= 0) continue;
            useUiTexture(atlasTexture(*g.atlas), kCoverageTexture);
            uiQuad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, c);
        }
        // The focused field's caret, blinking on the real clock.
        const InputField* f = UISystem::focused();
        // Shown for the first 0.55 of each second. Real time is used so that the caret's blinking
        // does not depend on game time.
        if (f && f->textComponent.get() == &t && std::fmod(Time::realtimeSinceStartup(), 1.0) < 0.55) {
            Color c = t.color;
            c.a *= alpha;
            useUiTexture(white.id(), kColorTexture);
            const float w = std::max(1.0f, 3.0f * unitScale);
            // When the layout reports no caret height, the font size stands in for it.
            const float height = layout.caretHeight > 0 ? layout.caretHeight : ls.pixelSize;
            uiQuad(layout.caretX + w * 0.5f, layout.caretY, layout.caretX + w * 1.5f, layout.caretY + height,
                   0, 0, 1, 1, c);
        }
    }

    // Draws the UI over the finished world in the order UISystem gives. It sets up all the GL
    // state it needs itself, since drawWorld() leaves other state behind and does not run without
    // a camera.
    void drawUi(int w, int h) {
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_CULL_FACE);
        gl::Enable(GL_BLEND);
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl::UseProgram(ui.id());
        gl::Uniform2f(uu.screenSize, static_cast<float>(w), static_cast<float>(h));
        gl::Uniform1i(uu.texture, 0);
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindVertexArray(uiVao.id());
        // The batch starts out on the white texture. uiVerts is empty at this point, because
        // drawUi() ends with a flush.
        uiTexture = white.id();
        uiMode = kColorTexture;
        for (Graphic* g : UISystem::drawOrder()) {
            auto* rt = g->getComponent<RectTransform>();
            Canvas* canvas = canvasOf(g->object());
            if (!rt || !canvas) continue;
            const float alpha = groupAlpha(g->object());
            if (alpha <= 0) continue;
            const Rect r = rt->worldRect();
            // World rectangles have y pointing up and the screen has it pointing down, so the top
            // left corner is taken at r.y + r.height.
            const Vector2 tl = canvas->toScreen({r.x, r.y + r.height}),
                          br = canvas->toScreen({r.x + r.width, r.y});
            computeTurns(g->object(), *canvas);
            if (auto* img = dynamic_cast<Image*>(g)) {
                drawImage(*img, tl.x, tl.y, br.x, br.y, alpha, canvas->scaleFactor());
            } else if (auto* text = dynamic_cast<Text*>(g)) {
                const Rect own = rt->rect();
                // Compares the rectangle's height in the world with its own, so text grows with
                // its object's scale: 120 against 60 doubles the font size. A rectangle without
                // height counts as scale 1.
                const float objectScale = own.height > 0 ? r.height / own.height : 1.0f;
                drawText(*text, tl.x, tl.y, br.x, br.y, canvas->scaleFactor() * objectScale, alpha);
            }
        }
        // The statistics go through addUi() as well and would otherwise be turned like the last
        // element.
        turns.clear();
        if (showStats) drawStats(w, h);
        // Draws the quads still waiting; without it the last batch of the UI would be missing from
        // the frame.
        flushUi();
        gl::BindVertexArray(0);
    }

    void drawStats(int w, int h) {
        if (fontsFailed) return;
        char line[256];
        // The draw and triangle counts are those reached so far, so the UI batch still waiting and
        // this panel itself are not in them.
        std::snprintf(line, sizeof line,
                      "%.1f ms  %.0f fps<br>game %.2f ms  render %.2f ms<br>%d draws  %d tris  %dx%d",
                      stats.frameMs, stats.frameMs > 0 ? 1000.0 / stats.frameMs : 0.0, stats.gameMs,
                      stats.renderMs, counters.drawCalls, counters.triangles, w, h);
        // The text is a sixtieth of the window's height and at least 12 pixels: 18 at a height of
        // 1080. The panel behind it is sized in multiples of that.
        const float px = std::max(12.0f, static_cast<float>(h) / 60.0f);
        useUiTexture(white.id(), kColorTexture);
        uiQuad(0, 0, px * 17, px * 4.1f, 0, 0, 1, 1, Color{0, 0, 0, 0.6f});
        TextLayoutSettings ls;
        ls.x = px * 0.4f;
        ls.y = px * 0.3f;
        ls.width = px * 16;
        ls.height = px * 4;
        ls.pixelSize = px;
        ls.alignment = TextAlign::UpperLeft;
        ls.wrap = false;
        ls.color = Color{0.6f, 1, 0.6f, 1};
        for (const LaidGlyph& g : layoutText(line, ls, fonts).glyphs) {
            useUiTexture(atlasTexture(*g.atlas), kCoverageTexture);
            uiQuad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.color);
        }
    }

    void render() {
        const auto t0 = Clock::now();
        ++frame;
        counters = {};
        // A minimised window can report a size of 0; at least one pixel keeps the divisions and
        // the off-screen target valid.
        const int w = std::max(1, window->drawableWidth()), h = std::max(1, window->drawableHeight());
        gl::Viewport(0, 0, w, h);
        const Scene s = collect();
        const Look lk = look(s);
        gl::ClearColor(lk.sky.r, lk.sky.g, lk.sky.b, 1);
        gl::DepthMask(GL_TRUE);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Without a camera the frame is the cleared sky colour with the UI on top.
        if (s.camera) {
            const float scale = effectiveScale();
            const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale))),
                      sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
            // The off-screen target is asked for only when the scale is below 1. If it cannot be
            // made, scaled is false and the world is drawn straight into the window at full size.
            const bool scaled = scale < 0.999f && sceneTarget(sw, sh);
            const bool measure = renderScale <= 0 && frame % 30 == 0;
            // Waits for earlier GPU work, so that it is not counted in the world's time. The wait
            // stalls the pipeline, so it is done only on every 30th frame and only while the scale
            // is automatic.
            if (measure) gl::Finish();
            const auto w0 = Clock::now();
            if (scaled) {
                gl::BindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
                gl::Viewport(0, 0, sw, sh);
                // The earlier clear touched the window's own buffers; the off-screen target still
                // holds the last frame's colour and depth.
                gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
            drawSky(*s.camera, scaled ? sw : w, scaled ? sh : h, lk);
            drawWorld(s, *s.camera, scaled ? sw : w, scaled ? sh : h, lk);
            if (scaled) {
                gl::BindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
                gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                // Stretches the small picture over the window with smoothing. Only colour is
                // copied: the UI does not test depth, and GL allows linear filtering for colour
                // alone.
                gl::BlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
                gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
                gl::Viewport(0, 0, w, h);
            }
            if (measure) {
                // GL calls return before the GPU has finished, so without this wait the time would
                // cover little more than issuing them.
                gl::Finish();
                adjustAutoScale(std::chrono::duration<double, std::milli>(Clock::now() - w0).count());
            }
        }
        drawUi(w, h);
        // Comes after all world drawing, because the deferred draws hold plain pointers to these
        // meshes. What was not drawn this frame is dropped and built again if it comes back.
        std::erase_if(generated, [&](const auto& e) { return e.second.frame != frame; });
        if (finishEachFrame) gl::Finish();
        // In seconds. It includes the GPU's work in full only when finishEachFrame is set.
        lastRender = std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

// ---------------------------------------------------------------------------------------------

GlRenderer::GlRenderer(std::shared_ptr<Window> window) : impl_(std::make_unique<Impl>(std::move(window))) {}

// Defined here, where Impl is complete, because the unique_ptr needs the full type to delete it.
GlRenderer::~GlRenderer() = default;

void GlRenderer::render() { impl_->render(); }

// Copies the window's picture to memory, with rows from the top down. It reads the back buffer, so
// call it after render() and before the buffers are swapped; after a swap the contents are
// undefined.
Bitmap GlRenderer::readFrame() const {
    Bitmap b;
    b.width = std::max(1, impl_->window->drawableWidth());
    b.height = std::max(1, impl_->window->drawableHeight());
    std::vector<uint8_t> raw(static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadBuffer(GL_BACK);
    gl::ReadPixels(0, 0, b.width, b.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL's rows start at the bottom.
    b.rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(b.width) * 4;
    // Turns the rows over: in a picture 3 rows high, row 0 is taken from raw row 2, and row 2 from
    // raw row 0.
    for (int y = 0; y < b.height; ++y)
        std::memcpy(&b.rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(b.height - 1 - y) * row],
                    row);
    // Makes the picture opaque, whatever alpha the drawing left in the window's buffer.
    for (size_t i = 3; i < b.rgba.size(); i += 4) b.rgba[i] = 255;
    return b;
}

void GlRenderer::setStatsVisible(bool on) { impl_->showStats = on; }
bool GlRenderer::statsVisible() const { return impl_->showStats; }
void GlRenderer::setFrameStats(const FrameStats& s) { impl_->stats = s; }
double GlRenderer::lastRenderSeconds() const { return impl_->lastRender; }
// Makes render() wait for the GPU at its end, so lastRenderSeconds() covers the drawing itself, at
// the cost of the time spent waiting.
void GlRenderer::setFinishEachFrame(bool on) { impl_->finishEachFrame = on; }
// Zero or a negative number selects the automatic scale.
void GlRenderer::setRenderScale(float scale) { impl_->renderScale = std::max(0.0f, scale); }
// Returns the scale in effect, not the one asked for: after a request of 0 this is the automatic
// choice, after 0.1 it is 0.25.
float GlRenderer::renderScale() const { return impl_->effectiveScale(); }
const GlRenderer::Counters& GlRenderer::counters() const { return impl_->counters; }
FontLibrary& GlRenderer::fonts() { return impl_->fonts; }
Window& GlRenderer::window() const { return *impl_->window; }

}  // namespace rut
