/*
 * Draws the 3D world as one camera sees it. A frame stores the camera and shadow state in members,
 * uploads the shared uniforms to each shader variant it may use, gathers the scene into a flat
 * list of draw items, sorts the list and submits it: opaque things first, then the backdrop, then
 * blended things from far to near. Items hold pointers and indices into the scene, so scene,
 * meshes and materials must stay in place until the frame is done. Sprites, particles, world text
 * and ground shadows become quads on the CPU and share one streaming buffer. The remembered
 * current program is valid only while nothing else binds one, so it is cleared wherever that may
 * have happened.
 */
#include "platform/render/WorldRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "platform/render/MeshBuilder.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Shaders.h"
#include "platform/scene/Engine.h"

namespace rut {

WorldRenderer::WorldRenderer(RenderResources& resources, FontLibrary& fonts, GlRenderer::Counters& counters,
                             bool textShows)
    : res_(resources), fonts_(fonts), counters_(counters), textShows_(textShows) {
    // The position in this table is the variant number: entry 3, for example, has both shadow and
    // ripple. setMaterial() reaches an entry by adding kMeshShadowed and kMeshRipple to kMesh, so
    // the rows must stay in step with those constants.
    static constexpr const char* kDefines[kVariants] = {
        "#define SUN_SHADOW 0\n#define RIPPLE 0\n#define STREAM 0\n",
        "#define SUN_SHADOW 1\n#define RIPPLE 0\n#define STREAM 0\n",
        "#define SUN_SHADOW 0\n#define RIPPLE 1\n#define STREAM 0\n",
        "#define SUN_SHADOW 1\n#define RIPPLE 1\n#define STREAM 0\n",
        "#define SUN_SHADOW 0\n#define RIPPLE 0\n#define STREAM 1\n",
    };
    for (int i = 0; i < kVariants; ++i) {
        Variant& v = variants[static_cast<size_t>(i)];
        v.program = linkProgram(shaders::kWorldVertex, shaders::kWorldFragment, kDefines[i]);
        // A uniform that a variant does not use gets location -1, which GL ignores on upload, so
        // one set of locations serves all the variants.
        const auto w_ = [&](const char* n) { return gl::GetUniformLocation(v.program.id(), n); };
        // Filled by position: the names must keep the order of the struct's members.
        v.u = {w_("uModel"),        w_("uViewProjection"),
               w_("uNormalMatrix"), w_("uUvTransform"),
               w_("uTexture"),      w_("uColor"),
               w_("uTextureMode"),  w_("uLit"),
               w_("uToSun"),        w_("uSunColor"),
               w_("uAmbient"),      w_("uCameraPosition"),
               w_("uFogColor"),     w_("uFog"),
               w_("uRipple"),       w_("uTime"),
               w_("uShadowMatrix"), w_("uShadowNormalOffset"),
               w_("uShadowMap"),    w_("uShadowFade")};
    }
    streamVao = GlVertexArray::create();
    streamVbo = GlBuffer::create();
    // The vertex array records the layout while streamVbo is bound, so drawStream() only has to
    // refill the buffer.
    gl::BindVertexArray(streamVao.id());
    gl::BindBuffer(GL_ARRAY_BUFFER, streamVbo.id());
    bindWorldLayout();
    gl::BindVertexArray(0);
}

void WorldRenderer::use(int variant) {
    const Variant* v = &variants[static_cast<size_t>(variant)];
    // Skips a needless bind, and relies on `current` matching what GL really has bound.
    if (v == current) return;
    current = v;
    gl::UseProgram(v->program.id());
}

void WorldRenderer::setMaterial(const Material& m, bool lit) {
    // The variant comes first because uniforms belong to a program; those set below go to the one
    // chosen here. The shadowed variants are picked only in a frame that has a shadow map.
    use(kMesh + (shadowed ? kMeshShadowed : 0) + (m.ripple > 0 ? kMeshRipple : 0));
    const Color c = m.finalColor();
    gl::Uniform4f(u().color, c.r, c.g, c.b, c.a);
    gl::Uniform4f(u().uvTransform, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
    // A material marked unlit stays unlit whatever the caller asks for.
    gl::Uniform1i(u().lit, lit && !m.unlit ? 1 : 0);
    if (m.ripple > 0) gl::Uniform1f(u().ripple, m.ripple);
    gl::BindTexture(GL_TEXTURE_2D, res_.texture(m.texture));
}

void WorldRenderer::setModel(const Matrix4& model) {
    gl::UniformMatrix4fv(u().model, 1, GL_FALSE, model.data());
    // Normals need their own matrix, since an uneven scale in the model matrix would tilt them off
    // their surface.
    const auto nm = normalMatrix(model);
    gl::UniformMatrix3fv(u().normalMatrix, 1, GL_FALSE, nm.data());
}

void WorldRenderer::drawMesh(const GpuMesh& mesh, const Matrix4& model) {
    setModel(model);
    gl::BindVertexArray(mesh.vao.id());
    // The indices come from the element buffer bound in the mesh's vertex array, so the null
    // pointer means offset 0.
    gl::DrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    ++counters_.drawCalls;
    counters_.triangles += mesh.indexCount / 3;
}

bool WorldRenderer::visible(const GpuMesh& mesh, const Matrix4& model) const {
    const Vector3 c = model.multiplyPoint(mesh.centre);
    // The sphere grows by the longest of the three transformed axes: with a scale of (1, 3, 2) a
    // radius of 0.5 becomes 1.5.
    const float s =
        std::max({model.multiplyVector({1, 0, 0}).magnitude(), model.multiplyVector({0, 1, 0}).magnitude(),
                  model.multiplyVector({0, 0, 1}).magnitude()});
    return sphereVisible(planes, c, mesh.radius * s);
}

// The vertices are already in world space, three to a triangle, and are drawn unlit with their own
// colours. Callers set blending, culling and depth state beforehand.
void WorldRenderer::drawStream(const std::vector<Vertex>& verts, GLuint tex, int mode, const Color& color) {
    if (verts.empty()) return;
    use(kStream);
    gl::Uniform4f(u().color, color.r, color.g, color.b, color.a);
    // Scale 1 and offset 0 leave the texture coordinates as the quads give them.
    gl::Uniform4f(u().uvTransform, 1, 1, 0, 0);
    gl::Uniform1i(u().textureMode, mode);
    gl::Uniform1i(u().lit, 0);
    gl::BindTexture(GL_TEXTURE_2D, tex);
    setModel(Matrix4::identity());
    gl::BindVertexArray(streamVao.id());
    // The array buffer binding is not part of the vertex array, so the upload needs it bound here.
    gl::BindBuffer(GL_ARRAY_BUFFER, streamVbo.id());
    // Replaces the buffer's whole store on each call, so several batches in a frame can share it
    // without overwriting vertices that an earlier draw still needs.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(),
                   GL_STREAM_DRAW);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    ++counters_.drawCalls;
    counters_.triangles += static_cast<int>(verts.size() / 3);
}

// `right` and `up` are half extents: the corners are centre ± right ± up, so a quad 2 wide takes a
// `right` of length 1. v0 belongs to the top edge and v1 to the bottom.
void WorldRenderer::quad(std::vector<Vertex>& out, const Vector3& centre, const Vector3& right,
                         const Vector3& up, const Color& c, float u0, float v0, float u1, float v1) {
    const uint32_t col = packColor(c);
    const Vector3 n = Vector3::cross(right, up).normalized();
    const Vertex a{centre - right - up, n, {u0, v1}, col}, b{centre + right - up, n, {u1, v1}, col},
        cc{centre + right + up, n, {u1, v0}, col}, d{centre - right + up, n, {u0, v0}, col};
    // Two triangles that share the diagonal from a to cc.
    out.insert(out.end(), {a, b, cc, a, cc, d});
}

namespace {

// The generated ground's cache key: its heights and the grid they lie on.
uint64_t terrainHash(const std::vector<float>& heights, int columns, int rows, const Vector2& size,
                     float heightScale, const Vector2& textureRepeat) {
    uint64_t h = hashBytes(1469598103934665603ull, heights.data(), heights.size() * sizeof(float));
    // Each argument that buildTerrain() takes is part of the key; one left out could change
    // without the ground following it.
    h = hashValue(hashValue(hashValue(hashValue(h, columns), rows), size), heightScale);
    return hashValue(h, textureRepeat);
}

#if RUT_RENDER_HAS_PHYSICS
const Material& colliderGround() {
    // Draw items keep a pointer to their material, so this one has to outlive the frame.
    static const Material m = [] {
        Material g;
        g.color = {0.47f, 0.52f, 0.33f, 1};
        return g;
    }();
    return m;
}
#endif

}  // namespace

// The distance along the view direction, not the straight line: from a camera at the origin
// looking along z, the point (3, 0, 4) has depth 4, not 5. It is negative behind the camera.
float WorldRenderer::depthOf(const Vector3& p) const {
    return Vector3::dot(p - cameraPosition, cameraForward);
}

void WorldRenderer::addMesh(const GpuMesh& mesh, const Matrix4& model, const Material& material,
                            bool blended) {
    DrawItem d;
    d.kind = DrawItem::Kind::Mesh;
    d.blended = blended;
    // The sort reads depth only for blended items, so opaque ones do without.
    d.depth = blended ? depthOf(model.multiplyPoint(mesh.centre)) : 0;
    d.mesh = &mesh;
    d.material = &material;
    d.model = model;
    items.push_back(d);
}

void WorldRenderer::gatherMeshes(const RenderScene& s) {
    for (MeshRenderer* m : s.meshes) {
        // A model name takes precedence; the primitive is used only when the name is empty.
        const GpuMesh* mesh = m->model.empty() ? res_.primitive(m->primitive) : res_.model(m->model);
        if (!mesh) continue;
        const Matrix4 mm = worldMatrix(m->transform());
        if (!visible(*mesh, mm)) continue;
        // A material whose final alpha is under 0.999 blends even without the transparent flag, so
        // fading an object out needs no second setting.
        addMesh(*mesh, mm, m->material, m->material.transparent || m->material.finalColor().a < 0.999f);
    }
}

void WorldRenderer::gatherTerrains(const RenderScene& s) {
    for (TerrainRenderer* t : s.terrains) {
        if (!t->valid()) continue;
        const uint64_t hsh =
            terrainHash(t->heights, t->columns, t->rows, t->size, t->heightScale, t->textureRepeat);
        const GpuMesh* mesh = res_.generatedMesh(*t, hsh, [t] {
            return buildTerrain(t->heights, t->columns, t->rows, t->size, t->heightScale, t->textureRepeat);
        });
        // Ground counts as opaque whatever its material says, and is not tested against the view
        // frustum.
        if (mesh) addMesh(*mesh, worldMatrix(t->transform()), t->material, false);
    }
}

// A terrain collider with no terrain renderer still shows its ground.
void WorldRenderer::gatherTerrainColliders([[maybe_unused]] const RenderScene& s) {
#if RUT_RENDER_HAS_PHYSICS
    static constexpr Vector2 kRepeat{8, 8};
    for (TerrainCollider* t : s.terrainColliders) {
        const auto& hs = t->heights();
        // A grid needs at least 2 x 2 points to have a cell, and exactly one height per point: 3 x
        // 3 needs 9. Anything else is skipped before the mesh is built.
        if (t->columns() < 2 || t->rows() < 2 ||
            hs.size() != static_cast<size_t>(t->columns()) * static_cast<size_t>(t->rows()))
            continue;
        const uint64_t hsh = terrainHash(hs, t->columns(), t->rows(), t->size(), t->heightScale(), kRepeat);
        const GpuMesh* mesh = res_.generatedMesh(*t, hsh, [t] {
            return buildTerrain(t->heights(), t->columns(), t->rows(), t->size(), t->heightScale(), kRepeat);
        });
        if (mesh) addMesh(*mesh, worldMatrix(t->transform()), colliderGround(), false);
    }
#endif
}

void WorldRenderer::gatherRoads(const RenderScene& s) {
    for (RoadRenderer* r : s.roads) {
        uint64_t hsh =
            hashBytes(1469598103934665603ull, r->points.data(), r->points.size() * sizeof(Vector3));
        // The transform is not part of the key: moving a road changes only its model matrix, not
        // its mesh.
        hsh = hashValue(hashValue(hashValue(hsh, r->width), r->textureLength), r->lift);
        const GpuMesh* mesh = res_.generatedMesh(
            *r, hsh, [r] { return buildRoad(r->points, r->width, r->textureLength, r->lift); });
        if (mesh) addMesh(*mesh, worldMatrix(r->transform()), r->material, r->material.transparent);
    }
}

// Blob shadows lie on the ground, under everything else blended: one batch, drawn first of them.
void WorldRenderer::gatherGroundShadows(const RenderScene& s, const ShadowMap* shadow) {
    groundShadowVerts.clear();
    for (BlobShadow* b : s.shadows) {
        const Vector3 p = b->transform().position();
        Vector3 hit, n;
        // An object that casts a real shadow would otherwise have two.
        if (shadow && castsIntoShadowMap(b->transform())) continue;
        // Testing maxHeight first also keeps the division below away from zero.
        if (b->maxHeight <= 0 || !groundUnder(s, b->object(), p, b->maxHeight, hit, n)) continue;
        // A hit above the object's position counts as no rise at all.
        const float rise = std::max(0.0f, p.y - hit.y);
        // The blob fades with height: at a rise of 1 with maxHeight 4 the fade is 0.75, so an
        // opacity of 0.6 draws as 0.45.
        const float fade = 1.0f - std::clamp(rise / b->maxHeight, 0.0f, 1.0f);
        if (fade <= 0) continue;
        // A frame on the ground turned with the object's heading.
        Vector3 fwd = Vector3::projectOnPlane(b->transform().forward(), n).normalized();
        // A unit vector has squared length 1, so less than 0.5 means the heading had no part along
        // the ground, as for an object pointing straight along the normal. The world's forward
        // then stands in.
        if (fwd.sqrMagnitude() < 0.5f) fwd = Vector3::projectOnPlane(Vector3::forward(), n).normalized();
        const Vector3 right = Vector3::cross(n, fwd).normalized();
        const float half = b->size * 0.5f;
        // Above the road strips laid over the ground, which the ray does not see.
        quad(groundShadowVerts, hit + n * 0.09f, right * half, fwd * half, Color{0, 0, 0, b->opacity * fade});
    }
    if (groundShadowVerts.empty()) return;
    DrawItem d;
    d.kind = DrawItem::Kind::GroundShadows;
    d.blended = true;
    // Infinite depth sorts this batch ahead of every blended item at a finite depth.
    d.depth = std::numeric_limits<float>::infinity();
    items.push_back(d);
}

void WorldRenderer::gatherParticles(const RenderScene& s) {
    for (size_t i = 0; i < s.particles.size(); ++i) {
        if (s.particles[i]->particles().empty()) continue;
        DrawItem d;
        d.kind = DrawItem::Kind::Particles;
        d.blended = true;
        // The system sorts as a whole by its own position; its particles are drawn in the order
        // they are stored.
        d.depth = depthOf(s.particles[i]->transform().position());
        // An index into the scene's list, which submit() uses to find the system again. Sprites
        // and texts do the same with theirs.
        d.source = i;
        items.push_back(d);
    }
}

void WorldRenderer::gatherSprites(const RenderScene& s) {
    for (size_t i = 0; i < s.sprites.size(); ++i) {
        DrawItem d;
        d.kind = DrawItem::Kind::Sprite;
        d.blended = true;
        d.depth = depthOf(s.sprites[i]->transform().position());
        d.source = i;
        items.push_back(d);
    }
}

void WorldRenderer::gatherTexts(const RenderScene& s) {
    if (!textShows_) return;
    for (size_t i = 0; i < s.texts.size(); ++i) {
        if (s.texts[i]->text.empty()) continue;
        DrawItem d;
        d.kind = DrawItem::Kind::Text;
        d.blended = true;
        d.depth = depthOf(s.texts[i]->transform().position());
        d.source = i;
        items.push_back(d);
    }
}

void WorldRenderer::setFrameUniforms(const Look& lk, const ShadowMap* shadow) {
    // Wrapped before the narrowing to float, whose steps grow with the value: 5400.25 seconds goes
    // up as 400.25.
    const float time = static_cast<float>(std::fmod(Time::time(), 1000.0));
    for (int i = 0; i < kVariants; ++i) {
        // setMaterial() does not choose these variants in a frame without a shadow map, and
        // `shadow` is null then.
        if (!shadowed && (i & kMeshShadowed)) continue;
        // Other code may have bound a program since the last frame, so the first use() must not be
        // skipped.
        current = nullptr;
        use(i);
        gl::UniformMatrix4fv(u().viewProjection, 1, GL_FALSE, viewProjection.data());
        gl::Uniform1i(u().texture, 0);
        gl::Uniform3f(u().toSun, lk.toSun.x, lk.toSun.y, lk.toSun.z);
        gl::Uniform3f(u().sunColor, lk.sun.r, lk.sun.g, lk.sun.b);
        gl::Uniform3f(u().ambient, lk.ambient.r, lk.ambient.g, lk.ambient.b);
        gl::Uniform3f(u().cameraPosition, cameraPosition.x, cameraPosition.y, cameraPosition.z);
        gl::Uniform3f(u().fogColor, lk.fogColor.r, lk.fogColor.g, lk.fogColor.b);
        gl::Uniform3f(u().fog, lk.fogStart, lk.fogEnd, lk.fog ? 1.0f : 0.0f);
        gl::Uniform1f(u().time, time);
        if (shadowed && (i & kMeshShadowed)) {
            // Texture unit 1 holds the shadow map for the whole frame, while unit 0 changes with
            // each material.
            gl::Uniform1i(u().shadowMap, 1);
            gl::UniformMatrix4fv(u().shadowMatrix, 1, GL_FALSE, shadow->shadowMatrix().data());
            // The offset follows the map's resolution: texels of 0.04 world units give 0.06.
            gl::Uniform1f(u().shadowNormalOffset, shadow->texelWorld() * 1.5f);
            // The start and end of the fade: a shadow distance of 80 fades from 60 to 80.
            gl::Uniform2f(u().shadowFade, shadow->distance() * 0.75f, shadow->distance());
        }
    }
    if (shadowed) {
        gl::ActiveTexture(GL_TEXTURE1);
        gl::BindTexture(GL_TEXTURE_2D, shadow->texture());
    }
    // Later texture binds go to the active unit; with unit 1 left active they would replace the
    // shadow map.
    gl::ActiveTexture(GL_TEXTURE0);
}

// The sky goes between the opaque world and the blended things, which write no depth.
void WorldRenderer::beginBlended(const std::function<void()>& backdrop) {
    backdrop();
    // The backdrop is the caller's code and may bind its own program and change GL state, so the
    // program is forgotten here and the state set again below.
    current = nullptr;
    gl::ActiveTexture(GL_TEXTURE0);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_BLEND);
    // Alpha has its own factors so that the target keeps its coverage: 0.5 drawn over 1 leaves 1,
    // where the colour factors would leave 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended things are hidden by nearer opaque ones but do not hide each other through the depth
    // buffer; their order does that work.
    gl::DepthMask(GL_FALSE);
}

void WorldRenderer::submit(const RenderScene& s, const DrawItem& d) {
    // Quads made here face either way; only meshes cull.
    if (d.kind == DrawItem::Kind::Mesh)
        gl::Enable(GL_CULL_FACE);
    else
        gl::Disable(GL_CULL_FACE);
    switch (d.kind) {
        case DrawItem::Kind::Mesh:
            setMaterial(*d.material, true);
            drawMesh(*d.mesh, d.model);
            break;
        case DrawItem::Kind::GroundShadows:
            gl::Enable(GL_POLYGON_OFFSET_FILL);
            // Negative offsets pull the blobs towards the viewer in depth, so they do not flicker
            // against the ground. Switched off again below, so it affects nothing else.
            gl::PolygonOffset(-1, -2);
            drawStream(groundShadowVerts, res_.white(), kSoftDot);
            gl::Disable(GL_POLYGON_OFFSET_FILL);
            break;
        case DrawItem::Kind::Particles: {
            const ParticleSystem& ps = *s.particles[d.source];
            // A scratch buffer kept between draws to reuse its memory; drawStream() uploads it
            // before the next item clears it.
            streamVerts.clear();
            for (const auto& p : ps.particles()) {
                const float half = ps.sizeOf(p) * 0.5f;
                quad(streamVerts, p.position, cameraRight * half, cameraUp * half, ps.colorOf(p));
            }
            // Without a sprite of their own, particles are drawn as soft dots.
            const bool textured = !ps.sprite.path.empty();
            drawStream(streamVerts, res_.texture(ps.sprite.path), textured ? kColorTexture : kSoftDot);
            break;
        }
        case DrawItem::Kind::Sprite: {
            const SpriteRenderer& sp = *s.sprites[d.source];
            const Transform& t = sp.transform();
            const Vector3 scale = t.lossyScale();
            const Vector3 right = sp.faceCamera ? cameraRight : t.right();
            const Vector3 up = sp.faceCamera ? cameraUp : t.up();
            streamVerts.clear();
            // The absolute scale keeps a mirrored object's sprite from flipping: a size of 2 at
            // scale -3 gives a half width of 3.
            quad(streamVerts, t.position(), right * (sp.size.x * 0.5f * std::abs(scale.x)),
                 up * (sp.size.y * 0.5f * std::abs(scale.y)), sp.color * sp.sprite.color);
            drawStream(streamVerts, res_.texture(sp.sprite.path), kColorTexture);
            break;
        }
        case DrawItem::Kind::Text:
            drawTextMesh(*s.texts[d.source]);
            break;
    }
}

void WorldRenderer::draw(const RenderScene& s, const Camera& cam, int w, int h, const Look& lk,
                         const ShadowMap* shadow, const std::function<void()>& backdrop) {
    // The lower bound on the height avoids a division by zero.
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(1, h));
    viewProjection = cam.projectionMatrix(aspect) * cam.viewMatrix();
    // Taken from the combined matrix, so the planes are in world space, where visible() tests its
    // spheres.
    planes = frustum(viewProjection);
    const Quaternion rot = cam.transform().rotation();
    cameraPosition = cam.transform().position();
    cameraRight = rot * Vector3::right();
    cameraUp = rot * Vector3::up();
    cameraForward = rot * Vector3::forward();
    // Has to be set before setFrameUniforms(), which reads it to decide on the variants.
    shadowed = shadow != nullptr;
    setFrameUniforms(lk, shadow);

    // The order of gathering matters: the sort is stable, so items that tie keep it.
    items.clear();
    gatherMeshes(s);
    gatherTerrains(s);
    gatherTerrainColliders(s);
    gatherRoads(s);
    gatherGroundShadows(s, shadow);
    gatherParticles(s);
    gatherSprites(s);
    gatherTexts(s);
    // The opaque world keeps its gathering order; blended things go back to front, ties as gathered.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.blended != b.blended) return !a.blended;
        return a.blended && a.depth > b.depth;
    });

    // The state is set in full, since passes drawn before this one may have left it otherwise.
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);  // our meshes face along cross(b - a, c - a) in a left-handed world
    gl::Disable(GL_BLEND);
    bool blending = false;
    for (const DrawItem& d : items) {
        // Opaque items come first, so this happens once, at the first blended item.
        if (d.blended && !blending) {
            beginBlended(backdrop);
            blending = true;
        }
        submit(s, d);
    }
    // With nothing blended in view the backdrop still has to be drawn.
    if (!blending) beginBlended(backdrop);
    // Depth writes must be back on, because clearing the depth buffer obeys this mask too.
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::BindVertexArray(0);
}

// True when the object or a descendant has an enabled, lit, opaque mesh renderer. One such part is
// enough to drop the blob shadow of the whole object.
bool WorldRenderer::castsIntoShadowMap(const Transform& t) {
    const SceneObject& o = t.object();
    // An inactive object ends the search for its whole branch.
    if (!o.activeInHierarchy()) return false;
    if (const auto* m = o.getComponent<MeshRenderer>();
        m && m->isActiveAndEnabled() && !m->material.unlit && !m->material.transparent)
        return true;
    for (int i = 0; i < t.childCount(); ++i)
        if (castsIntoShadowMap(*t.getChild(i))) return true;
    return false;
}

void WorldRenderer::drawTextMesh(const TextMesh& tm) {
    constexpr float kBake = 64;  // pixels per em the world's text is laid out at
    TextLayoutSettings ls;
    ls.pixelSize = kBake;
    ls.unitScale = kBake;
    ls.alignment = tm.alignment;
    ls.wrap = false;
    ls.color = tm.color;
    const TextLayout layout = layoutText(tm.text, ls, fonts_);
    const Transform& t = tm.transform();
    const Vector3 scale = t.lossyScale();
    // Turns layout pixels into world units: a characterSize of 2 gives 0.03125 per pixel, so one
    // em of 64 pixels is 2 units.
    const float k = tm.characterSize / kBake;
    const Vector3 right = (tm.faceCamera ? cameraRight : t.right()) * (k * std::abs(scale.x));
    const Vector3 up = (tm.faceCamera ? cameraUp : t.up()) * (k * std::abs(scale.y));
    const Vector3 origin = t.position();
    // One draw binds one texture, so glyphs are grouped by the atlas they sit in.
    std::map<const GlyphAtlas*, std::vector<Vertex>> batches;
    for (const LaidGlyph& g : layout.glyphs) {
        auto& v = batches[g.atlas];
        // Layout measures y downwards and the world upwards, hence the minus. A glyph from x 10 to
        // 30 has its centre at 20 and a half width of 10.
        const Vector3 c = origin + right * ((g.x0 + g.x1) * 0.5f) - up * ((g.y0 + g.y1) * 0.5f);
        quad(v, c, right * ((g.x1 - g.x0) * 0.5f), up * ((g.y1 - g.y0) * 0.5f), g.color, g.u0, g.v0, g.u1,
             g.v1);
    }
    // The atlases hold coverage, not colour; the colour comes from each glyph's vertices.
    for (auto& [atlas, v] : batches) drawStream(v, res_.atlasTexture(*atlas), kCoverageTexture);
}

}  // namespace rut
