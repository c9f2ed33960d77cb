/*
 * Turns the canvas graphics into textured triangles in screen pixels and draws them in batches,
 * and also draws the backdrop behind the world. draw() sets the GL state, walks the graphics in
 * order, and hands each image or text to code that ends in uiQuad or addUi, where the vertices are
 * rotated and queued. Vertices gather in uiVerts until useUiTexture sees another texture or mode,
 * or the frame ends; flushUi then uploads and draws them. So a texture has to be chosen before its
 * vertices are added, and the turns computed before either.
 */
#include "platform/render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/core/Mathf.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Shaders.h"
#include "platform/render/TextFit.h"
#include "platform/scene/Engine.h"

namespace rut {

UiRenderer::UiRenderer(RenderResources& resources, FontLibrary& fonts, GlRenderer::Counters& counters,
                       bool textShows)
    : res_(resources), fonts_(fonts), counters_(counters), textShows_(textShows) {
    ui = linkProgram(shaders::kUiVertex, shaders::kUiFragment);
    uu = {gl::GetUniformLocation(ui.id(), "uScreenSize"), gl::GetUniformLocation(ui.id(), "uTexture"),
          gl::GetUniformLocation(ui.id(), "uTextureMode"), gl::GetUniformLocation(ui.id(), "uDepth")};
    uiVao = GlVertexArray::create();
    uiVbo = GlBuffer::create();
    // The vertex array records the attribute layout and the buffer bound while it is set, so
    // drawing needs just the vertex array. The GL_ARRAY_BUFFER binding is not part of that record,
    // which is why uploads bind uiVbo again.
    gl::BindVertexArray(uiVao.id());
    gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo.id());
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(UiVertex, x)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(UiVertex, u)));
    gl::EnableVertexAttribArray(2);
    // Packed colour bytes reach the shader as 0..1, since the normalize flag is on: 255 becomes 1.
    gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(UiVertex, color)));
    gl::BindVertexArray(0);
}

void UiRenderer::drawBackdrop(const std::vector<UiVertex>& v, int w, int h) {
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    // The backdrop is tested against depth but leaves none behind. Depth writes are still off on
    // return, so a later pass that writes or clears depth has to enable them.
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_BLEND);
    gl::UseProgram(ui.id());
    gl::Uniform1f(uu.depth, 1.0f);
    gl::Uniform2f(uu.screenSize, static_cast<float>(w), static_cast<float>(h));
    gl::Uniform1i(uu.texture, 0);
    gl::Uniform1i(uu.textureMode, kColorTexture);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, res_.white());
    gl::BindVertexArray(uiVao.id());
    gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo.id());
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex)), v.data(),
                   GL_STREAM_DRAW);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    ++counters_.drawCalls;
    // draw() does not set this uniform, so it has to be back at 0 before the interface is drawn
    // with the same program.
    gl::Uniform1f(uu.depth, 0.0f);
    gl::BindVertexArray(0);
}

// Relies on draw() having bound the program, the vertex array and texture unit 0. An empty batch
// costs no draw call, so switching textures twice in a row is free.
void UiRenderer::flushUi() {
    if (uiVerts.empty()) return;
    gl::Uniform1i(uu.textureMode, uiMode);
    gl::BindTexture(GL_TEXTURE_2D, uiTexture);
    gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo.id());
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts.size() * sizeof(UiVertex)),
                   uiVerts.data(), GL_STREAM_DRAW);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVerts.size()));
    ++counters_.drawCalls;
    counters_.triangles += static_cast<int>(uiVerts.size() / 3);
    uiVerts.clear();
}

void UiRenderer::useUiTexture(GLuint tex, int mode) {
    if (tex == uiTexture && mode == uiMode) return;
    // The queued vertices belong to the old texture and mode, so they must be drawn before either
    // changes.
    flushUi();
    uiTexture = tex;
    uiMode = mode;
}

void UiRenderer::addUi(UiVertex v) {
    // The list runs from the object outward, so its own turn comes first and each parent's turn
    // then swings the result. For a 90 degree turn, a point 10 pixels right of the pivot (dx 10,
    // dy 0) lands 10 pixels above it.
    for (const Turn& t : turns) {
        // Counter-clockwise as seen, in y-down pixels.
        const float dx = v.x - t.pivot.x, dy = v.y - t.pivot.y;
        v.x = t.pivot.x + dx * t.cos + dy * t.sin;
        v.y = t.pivot.y - dx * t.sin + dy * t.cos;
    }
    uiVerts.push_back(v);
}

void UiRenderer::uiQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                        const Color& c) {
    const uint32_t col = packColor(c);
    const UiVertex a{x0, y0, u0, v0, col}, b{x1, y0, u1, v0, col}, cc{x1, y1, u1, v1, col},
        d{x0, y1, u0, v1, col};
    // Two triangles, a-b-cc and a-cc-d, sharing the diagonal from top left to bottom right.
    for (const UiVertex& v : {a, b, cc, a, cc, d}) addUi(v);
}

// Collects the rotations that apply to one object, from itself up to its canvas, whose own
// rotation is left out. addUi applies them to whatever is queued next, so this has to run before
// the object is drawn.
void UiRenderer::computeTurns(const SceneObject& o, const Canvas& canvas) {
    turns.clear();
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        const SceneObject& obj = t->object();
        if (obj.getComponent<Canvas>()) break;
        const float z = t->localEulerAngles().z;
        // Angles within a thousandth of a degree of 0 or 360 add no turn, which keeps the
        // per-vertex work at nothing for upright graphics.
        if (std::abs(z) < 1e-3f || std::abs(z - 360.0f) < 1e-3f) continue;
        const auto* rt = obj.getComponent<RectTransform>();
        if (!rt) continue;
        const Rect r = rt->worldRect();
        // The pivot is a fraction of the rectangle, so 0.5, 0.5 is its centre, converted to the
        // same screen pixels as the vertices.
        const Vector2 pivot = canvas.toScreen({r.x + r.width * rt->pivot.x, r.y + r.height * rt->pivot.y});
        const float a = z * Mathf::Deg2Rad;
        turns.push_back({pivot, std::cos(a), std::sin(a)});
    }
}

// The frame an image without a picture gets by default: buttons the rounded button, other boxes
// short of the whole screen a rounded card, so every screen shares one look without asking.
UiRenderer::DefaultFrame UiRenderer::defaultFrame(const Image& img, float w, float h, float unitScale) const {
    // An empty result sends drawImage on to the image's own picture, or to plain white when it has
    // none.
    if (!img.sprite.path.empty() || img.liveTexture || img.type == ImageType::Filled ||
        img.look == ImageLook::Flat)
        return {};
    const float shortSide = std::min(w, h);
    const bool wholeScreen =
        w >= static_cast<float>(screenW_) * 0.95f && h >= static_cast<float>(screenH_) * 0.95f;
    // These two exceptions hold for the Auto look alone; a look that is neither Auto nor Flat gets
    // its frame at whatever size.
    if (img.look == ImageLook::Auto && (wholeScreen || shortSide < 14.0f)) return {};
    const bool isButton = img.getComponent<Button>() != nullptr;
    // The corner is in screen pixels and stops at half the short side: a button 50 pixels high at
    // unitScale 1 gets 25, not 44. The 40 returned beside it is measured in the picture's own
    // pixels.
    const float corner = std::min(shortSide * 0.5f, (isButton ? 44.0f : 36.0f) * unitScale);
    return {isButton ? "ui/button.png" : "ui/panel.png", 40.0f, corner};
}

// Nine pieces: the corners kept whole at `b` pixels on screen, edges and middle stretched.
void UiRenderer::slicedQuad(float x0, float y0, float x1, float y1, float b, float uvBorderX, float uvBorderY,
                            const Color& c) {
    // Opposite corners may meet but not overlap. In a 100 x 40 box a border of 36 becomes 20, the
    // middle row has no height, and six of the nine pieces are drawn. The texture borders stay as
    // given, so the corners are scaled down rather than cropped.
    b = std::min({b, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f});
    const float xs[4] = {x0, x0 + b, x1 - b, x1}, ys[4] = {y0, y0 + b, y1 - b, y1};
    const float us[4] = {0, uvBorderX, 1 - uvBorderX, 1}, vs[4] = {0, uvBorderY, 1 - uvBorderY, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                uiQuad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], c);
}

void UiRenderer::drawImage(const Image& img, float x0, float y0, float x1, float y1, float alpha,
                           float unitScale) {
    Color c = img.color * img.sprite.color;
    c.a *= alpha;
    if (c.a <= 0) return;
    if (const DefaultFrame f = defaultFrame(img, x1 - x0, y1 - y0, unitScale); f.path) {
        // If the frame's picture does not load, the image falls through to the drawing below.
        if (const RenderResources::LoadedTexture* t = res_.loadTexture(f.path)) {
            useUiTexture(t->texture.id(), kColorTexture);
            // Pixels of the picture become texture coordinates: a border of 40 in a picture 128
            // wide is 0.3125.
            const float uvx = f.border / static_cast<float>(t->width),
                        uvy = f.border / static_cast<float>(t->height);
            slicedQuad(x0, y0, x1, y1, f.corner, uvx, uvy, c);
            return;
        }
    }
    GLuint tex = res_.white();
    // A live texture goes before the sprite's file. With neither, tex stays white and the
    // rectangle shows the plain colour c.
    const RenderResources::LoadedTexture* t = res_.liveTexture(img.liveTexture);
    if (!t && !img.sprite.path.empty()) t = res_.loadTexture(img.sprite.path);
    if (t) {
        tex = t->texture.id();
        // A sliced image returns here, so preserveAspect has no effect on it.
        if (img.type == ImageType::Sliced && img.sliceBorder > 0) {
            useUiTexture(tex, kColorTexture);
            slicedQuad(x0, y0, x1, y1, img.sliceBorder * unitScale,
                       img.sliceBorder / static_cast<float>(t->width),
                       img.sliceBorder / static_cast<float>(t->height), c);
            return;
        }
        if (img.preserveAspect) {
            // Fit the picture's shape inside the rectangle.
            const float w = x1 - x0, h = y1 - y0, want = t->aspect;
            // A 200 x 100 rectangle with a square picture is too wide (2 > 1): nw is 100 and x0
            // moves in by 50, which centres it. The small floors keep a zero height or aspect from
            // dividing by zero.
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
    const float f = Mathf::clamp01(img.fillAmount);
    if (f <= 0) return;
    switch (img.fillMethod) {
        case FillMethod::Horizontal:
            // The texture is cut together with the rectangle, so a growing fill uncovers the
            // picture instead of stretching it.
            uiQuad(x0, y0, x0 + (x1 - x0) * f, y1, 0, 0, f, 1, c);
            break;
        case FillMethod::Vertical:  // from the bottom up
            // Screen y grows downward, so a fill of 0.25 keeps the bottom quarter, with v from
            // 0.75 to 1.
            uiQuad(x0, y1 - (y1 - y0) * f, x1, y1, 0, 1 - f, 1, 1, c);
            break;
        case FillMethod::Radial360:
            radialFill(x0, y0, x1, y1, f, c);
            break;
    }
}

// A pie from the bottom, clockwise on screen, cut exactly at the rectangle's corners.
void UiRenderer::radialFill(float x0, float y0, float x1, float y1, float fill, const Color& c) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, hw = (x1 - x0) * 0.5f, hh = (y1 - y0) * 0.5f;
    // The texture coordinates below divide by the width and height, so an empty rectangle must
    // stop here.
    if (hw <= 0 || hh <= 0) return;
    const float end = fill * 2.0f * Mathf::PI;
    // Angle 0 points down the screen; it grows toward the left (clockwise as seen).
    const auto dir = [](float a) { return Vector2{-std::sin(a), std::cos(a)}; };
    // Gives the angle that dir() would need to point this way. atan2 returns negative angles for
    // the right half, and the added full turn brings them into 0..2 pi, comparable with end.
    const auto angleOf = [](float dx, float dy) {
        float a = std::atan2(-dx, dy);
        return a < 0 ? a + 2.0f * Mathf::PI : a;
    };
    std::vector<float> angles{0.0f};
    // Corners inside the sweep become extra cuts, because a triangle spanning a corner would slice
    // it off. In a square filled to 0.5 the corners at 45 and 135 degrees are kept, so the cuts 0,
    // 45, 135 and 180 make three triangles.
    for (const Vector2 corner : {Vector2{-hw, hh}, Vector2{-hw, -hh}, Vector2{hw, -hh}, Vector2{hw, hh}}) {
        const float a = angleOf(corner.x, corner.y);
        if (a > 0 && a < end) angles.push_back(a);
    }
    angles.push_back(end);
    std::sort(angles.begin(), angles.end());
    const auto edge = [&](float a) {
        const Vector2 d = dir(a);
        // The ray leaves through whichever side it meets first, hence the smaller distance. A ray
        // parallel to a pair of sides does not meet them, and 1e30 takes them out of the choice.
        const float t = std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f,
                                 std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f);
        return Vector2{cx + d.x * t, cy + d.y * t};
    };
    const uint32_t col = packColor(c);
    // Texture coordinates follow from the position, so the picture stays still while the pie opens
    // over it.
    const auto vert = [&](const Vector2& p) {
        return UiVertex{p.x, p.y, (p.x - x0) / (x1 - x0), (p.y - y0) / (y1 - y0), col};
    };
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        if (angles[i + 1] - angles[i] < 1e-6f) continue;
        for (const UiVertex& v : {vert({cx, cy}), vert(edge(angles[i])), vert(edge(angles[i + 1]))}) addUi(v);
    }
}

// Big text, numbers and button labels take the title face with an outline.
void UiRenderer::drawText(const Text& t, float x0, float y0, float x1, float y1, float unitScale,
                          float alpha) {
    if (!textShows_) return;
    FittedText fitted = fitText(t, x0, y0, x1, y1, unitScale, fonts_);
    const TextLayoutSettings& ls = fitted.settings;
    const TextLayout& layout = fitted.layout;
    if (ls.title) {
        // The outline is 2.2 pixels at a size of 40 and does not get thinner than one pixel.
        const float o = std::max(1.0f, ls.pixelSize * 0.055f);
        // The diagonals use 0.7, about 1 / sqrt(2), so the eight copies lie at nearly the same
        // distance.
        static constexpr float kDirs[8][2] = {{1, 0},       {-1, 0},       {0, 1},        {0, -1},
                                              {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
        // The outlines of the whole text are queued before the first face; done glyph by glyph, an
        // outline would darken the letter before it. The copies also sit half an outline lower,
        // which makes the bottom edge heavier.
        for (const LaidGlyph& g : layout.glyphs) {
            Color c{0.08f, 0.07f, 0.06f, g.color.a * alpha * 0.85f};
            if (c.a <= 0) continue;
            useUiTexture(res_.atlasTexture(*g.atlas), kCoverageTexture);
            for (const auto& d : kDirs)
                uiQuad(g.x0 + d[0] * o, g.y0 + d[1] * o + o * 0.5f, g.x1 + d[0] * o,
                       g.y1 + d[1] * o + o * 0.5f, g.u0, g.v0, g.u1, g.v1, c);
        }
    }
    for (const LaidGlyph& g : layout.glyphs) {
        Color c = g.color;
        c.a *= alpha;
        if (c.a <= 0) continue;
        useUiTexture(res_.atlasTexture(*g.atlas), kCoverageTexture);
        uiQuad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, c);
    }
    // The focused field's caret, blinking on the real clock.
    const InputField* f = UISystem::focused();
    // The caret shows for the first 0.55 of each second, and just for the text that belongs to the
    // focused field.
    if (f && f->textComponent.get() == &t && std::fmod(Time::realtimeSinceStartup(), 1.0) < 0.55) {
        Color c = t.color;
        c.a *= alpha;
        useUiTexture(res_.white(), kColorTexture);
        const float w = std::max(1.0f, 3.0f * unitScale);
        // A layout without a caret height falls back to the fitted letter size.
        const float height = layout.caretHeight > 0 ? layout.caretHeight : ls.pixelSize;
        uiQuad(layout.caretX + w * 0.5f, layout.caretY, layout.caretX + w * 1.5f, layout.caretY + height, 0,
               0, 1, 1, c);
    }
}

void UiRenderer::draw(int w, int h, const FrameStats* stats) {
    // defaultFrame compares images with these sizes, so they are set before the first one is
    // drawn.
    screenW_ = w;
    screenH_ = h;
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up in the target: half-opaque over an empty
    // pixel leaves 0.5, where the colour factors would leave 0.25.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::UseProgram(ui.id());
    gl::Uniform2f(uu.screenSize, static_cast<float>(w), static_cast<float>(h));
    gl::Uniform1i(uu.texture, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindVertexArray(uiVao.id());
    // Assigned directly, without a flush: the batch is empty here because draw() ends by flushing
    // it.
    uiTexture = res_.white();
    uiMode = kColorTexture;
    // With the depth test off, this order alone decides what covers what.
    for (Graphic* g : UISystem::drawOrder()) {
        auto* rt = g->getComponent<RectTransform>();
        Canvas* canvas = canvasOf(g->object());
        if (!rt || !canvas) continue;
        const float alpha = groupAlpha(g->object());
        if (alpha <= 0) continue;
        const Rect r = rt->worldRect();
        // The world rectangle has y up, so its top edge is r.y + r.height; toScreen gives pixels
        // with y down.
        const Vector2 tl = canvas->toScreen({r.x, r.y + r.height}),
                      br = canvas->toScreen({r.x + r.width, r.y});
        computeTurns(g->object(), *canvas);
        if (auto* img = dynamic_cast<Image*>(g)) {
            drawImage(*img, tl.x, tl.y, br.x, br.y, alpha, canvas->scaleFactor());
        } else if (auto* text = dynamic_cast<Text*>(g)) {
            const Rect own = rt->rect();
            // Text has to grow with its object's scale: a rectangle 50 high that measures 100 in
            // the world doubles the letters. A zero height counts as unscaled.
            const float objectScale = own.height > 0 ? r.height / own.height : 1.0f;
            drawText(*text, tl.x, tl.y, br.x, br.y, canvas->scaleFactor() * objectScale, alpha);
        }
    }
    // The statistics pass through addUi too and would otherwise tilt with the last graphic.
    turns.clear();
    if (stats) drawStats(w, h, *stats);
    flushUi();
    gl::BindVertexArray(0);
}

void UiRenderer::drawStats(int w, int h, const FrameStats& stats) {
    if (!textShows_) return;
    char line[256];
    // The counters are read before the pending batch and this panel are drawn, so the figures
    // leave both out. A frame time of zero prints 0 fps instead of dividing by it.
    std::snprintf(line, sizeof line,
                  "%.1f ms  %.0f fps<br>game %.2f ms  render %.2f ms<br>%d draws  %d tris  %dx%d",
                  stats.frameMs, stats.frameMs > 0 ? 1000.0 / stats.frameMs : 0.0, stats.gameMs,
                  stats.renderMs, counters_.drawCalls, counters_.triangles, w, h);
    // At a height of 1080 the letters are 18 pixels and the panel 306 wide; below 720 the size
    // stays at 12.
    const float px = std::max(12.0f, static_cast<float>(h) / 60.0f);
    useUiTexture(res_.white(), kColorTexture);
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
    for (const LaidGlyph& g : layoutText(line, ls, fonts_).glyphs) {
        // The first glyph's switch to its atlas flushes the dark panel, so the text lands on top
        // of it.
        useUiTexture(res_.atlasTexture(*g.atlas), kCoverageTexture);
        uiQuad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.color);
    }
}

}  // namespace rut
