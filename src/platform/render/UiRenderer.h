#pragma once
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/render/GlObjects.h"
#include "platform/render/RenderResources.h"
#include "platform/render/Renderer.h"
#include "platform/render/UiVertex.h"
#include "platform/ui/UISystem.h"

namespace rut {

// The screens, in UISystem::drawOrder(), batched by texture: images (default frames, nine slices,
// fills), text with the title outline, the focused field's caret, and the F3 figures.
class UiRenderer {
public:
    // Builds the UI shaders; throws std::runtime_error when they do not build.
    UiRenderer(RenderResources& resources, FontLibrary& fonts, GlRenderer::Counters& counters,
               bool textShows);

    // Flat, unblended triangles in pixels of the bound w x h target at the far plane, only where
    // the depth buffer holds nothing nearer: the sky, drawn after the opaque world so that only its
    // visible pixels are filled. Leaves the depth test on and the depth buffer as it was.
    void drawBackdrop(const std::vector<UiVertex>& v, int w, int h);
    // Every canvas over a w x h window; the figures in the corner when `stats` is given.
    void draw(int w, int h, const FrameStats* stats);

private:
    void flushUi();
    void useUiTexture(GLuint tex, int mode);
    void addUi(UiVertex v);
    // Pixels, y down.
    void uiQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                const Color& c);
    void computeTurns(const SceneObject& o, const Canvas& canvas);
    struct DefaultFrame {
        const char* path = nullptr;
        float border = 0;  // of the picture, pixels
        float corner = 0;  // on screen, pixels
    };
    DefaultFrame defaultFrame(const Image& img, float w, float h, float unitScale) const;
    void slicedQuad(float x0, float y0, float x1, float y1, float b, float uvBorderX, float uvBorderY,
                    const Color& c);
    void drawImage(const Image& img, float x0, float y0, float x1, float y1, float alpha, float unitScale);
    void radialFill(float x0, float y0, float x1, float y1, float fill, const Color& c);
    void drawText(const Text& t, float x0, float y0, float x1, float y1, float unitScale, float alpha);
    void drawStats(int w, int h, const FrameStats& stats);

    RenderResources& res_;
    FontLibrary& fonts_;
    GlRenderer::Counters& counters_;
    bool textShows_;
    GlProgram ui;
    struct {
        GLint screenSize, texture, textureMode, depth;
    } uu{};
    GlVertexArray uiVao;
    GlBuffer uiVbo;
    int screenW_ = 1, screenH_ = 1;

    // The batch.
    std::vector<UiVertex> uiVerts;
    GLuint uiTexture = 0;
    int uiMode = kColorTexture;
    // Turns about a pivot (pixels) that the element's and its ancestors' z rotations add, innermost first.
    struct Turn {
        Vector2 pivot;
        float cos, sin;
    };
    std::vector<Turn> turns;
};

}  // namespace rut
