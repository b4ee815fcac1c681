// The 2D drawing interface every scene object draws through, and the platform-neutral part of
// drawing: the clip pipeline that takes a quad through the enclosing groups' transforms and clip
// polygons (clipQuad), texture rectangles with mirroring (computeTextureRect), the preparation of
// image and glyph quads, and a few drawing functions over a renderer.
//
// Colours are 32-bit words in the device's ARGB order (alpha in the top byte).
//
// Threads: a renderer is used only by the thread that draws into it: the main thread while it
// draws a frame (the application module's preparation renderer: the application thread).
#pragma once

#include "Graph/F2DDrawStateStack.h"
#include "Graph/FConvexPolygon.h"
#include "Graph/FPoint.h"
#include "Graph/FRect.h"
#include "Images/FImage.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <vector>

class F3DRenderItem;
class F3DViewWidget;
class FFont;
class FGraphDX9Module;
struct D3DMATRIX;
struct D3DVIEWPORT9;
struct FGlyphDraw;
struct FTextLine;

constexpr std::uint32_t k_colorOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t k_colorOpaqueWhite = 0xFFFFFFFFu;

class F2DRenderer {
public:
    // Without a graphics module the renderer has no device (the application module's form).
    explicit F2DRenderer(FGraphDX9Module* graphics);
    virtual ~F2DRenderer();
    F2DRenderer(const F2DRenderer&) = delete;
    F2DRenderer& operator=(const F2DRenderer&) = delete;

    virtual void drawLine(const FPoint& from, const FPoint& to, std::uint32_t colour) = 0;
    // Fills the rectangle through the enclosing groups' transforms and clip.
    virtual void fillRect(std::uint32_t colour, const FRect& rect) = 0;
    // Outlines the rectangle in screen coordinates, without transform or clip.
    virtual void drawFrame(std::uint32_t colour, const FRect& rect) = 0;
    // 0 alpha blending, 1 additive; other modes change nothing.
    virtual void setBlendMode(int mode) = 0;
    // Draws the source rectangle of an image at position, scaled, tinted, rotated (degrees)
    // about the image's scaled pivot and mirrored (0 none, 1 left-right, 2 top-bottom, 3 both).
    // The second image has no effect on drawing.
    virtual void drawImage(const FImageRef& image, const FImageRef& second, const FRect& source, const FPoint& position,
                           float scaleX, float scaleY, std::uint32_t colour, float rotation, int mirror) = 0;
    // Draws a laid-out line of text; the third argument is not used.
    virtual void drawText(const FSharedPtr<FFont>& font, FTextLine& line, int unused, const FPoint& position,
                          int characterLimit) = 0;
    // A device transform, passed through.
    virtual void setTransform(std::uint32_t kind, const D3DMATRIX* matrix) = 0;
    // Render items of the 3D render list: drawn after sorting, or at once.
    virtual void drawSortedItem(F3DRenderItem* item) = 0;
    virtual void drawItem(F3DRenderItem* item) = 0;
    // Bracket 3D drawing inside the 2D screen; a second begin before the end is ignored.
    virtual void beginViewport(const D3DVIEWPORT9& viewport) = 0;
    virtual void endViewport() = 0;
    // The default 2D device states again, whatever 3D drawing changed.
    virtual void resetRenderStates() = 0;
    virtual void resetDepth() = 0;
    virtual float getDepth() = 0;
    // Clears the target to opaque black and the depth buffer to 1.0.
    virtual void clear() = 0;
    virtual void useColourVertices() = 0;
    virtual void useTexturedVertices() = 0;
    // The per-glyph callback of drawText.
    virtual void drawGlyph(const FGlyphDraw& glyph) = 0;

    // Ends 3D drawing begun with beginViewport: the 2D viewport and vertex format come back, then
    // the default 2D states (no 3D texture or texture-coordinate source is left for the 2D draws
    // that follow), and later 2D vertices lie at depth 0.
    void end3DPass();

    F2DDrawStateStack& drawStates() { return m_drawStates; }
    const F2DDrawStateStack& drawStates() const { return m_drawStates; }
    bool hasDevice() const { return !m_noDevice; }
    FGraphDX9Module* graphics() const { return m_graphics; }
    // Set by the 3D view widget around the drawing of its render list, which reads it.
    F3DViewWidget* current3DView() const { return m_current3DView; }
    void setCurrent3DView(F3DViewWidget* view) { m_current3DView = view; }

    // The z of every 2D vertex, shared by all renderers: 1.0 after a clear, 0.0 after resetDepth.
    static float vertexDepth() { return s_vertexDepth; }
    static void setVertexDepth(float depth) { s_vertexDepth = depth; }

protected:
    bool m_tracked = false;  // jobs are queued for the renderer
    bool m_noDevice;
    bool m_texturedVertices = false;  // the device is set up for textured vertices
    bool m_viewportSaved = false;  // between beginViewport and endViewport

private:
    static float s_vertexDepth;

    FGraphDX9Module* m_graphics;
    F3DViewWidget* m_current3DView = nullptr;
    F2DDrawStateStack m_drawStates;
};

// Texture coordinates at the edges of a drawn source rectangle: u at its left and right, v at
// its top and bottom. Pixels are stored bottom-up, so v grows upwards.
struct FTextureRect {
    float uL = 0.0f;
    float vT = 0.0f;
    float uR = 0.0f;
    float vB = 0.0f;
    bool operator==(const FTextureRect&) const = default;
};

// A clipped textured quad: its screen polygon, for each vertex the texture point (0..1 across the
// unclipped quad), the colour, the image and its texture rectangle. drawText keeps one per glyph;
// drawImage prepares one for its image.
struct GlyphQuad {
    FConvexPolygon polygon;
    FPolygonPoints texturePoints;
    std::uint32_t colour = k_colorOpaqueBlack;
    FImageRef image;
    FTextureRect textureRect;

    // The texture coordinate (u, v) of vertex i.
    FPointF textureCoordinate(int i) const;
};

// The glyph quads of one drawText call. The last entry is spare while its glyph turned out
// invisible: the next glyph reuses it, and finishGlyphQuads drops it.
struct GlyphQuadList {
    std::vector<GlyphQuad> quads;
    bool spare = false;
};

// p turned about centre by degrees (counter-clockwise for y up), in single precision.
FPointF rotatePoint(const FPointF& p, const FPointF& centre, float degrees);
// The nearest integer, halves away from zero.
std::int32_t nearestInt(float x);
// The image that owns the pixels: the source links followed to their end. Empty for empty.
FImageRef resolveImage(const FImageRef& image);

// The clip pipeline. The quad is rect moved by position, its size scaled, turned by -rotation
// degrees about pivot, taken through the top state's accumulated transform and intersected with
// its clip polygon. False when less than a triangle remains. With texturePoints, each result
// vertex gets its place (0..1) across the unclipped quad.
bool clipQuad(const FPoint& position, const F2DDrawStateStack& states, const FRect& rect, const FPointF& pivot,
              float rotation, float scaleX, float scaleY, FConvexPolygon& out, FPolygonPoints* texturePoints);
// The texture rectangle of a source rectangle (picture coordinates, y down) of an image that owns
// its pixels, with the mirror kind (0 none, 1 left-right, 2 top-bottom, 3 both; above 3 as 0).
FTextureRect computeTextureRect(const FRect& source, const FImage& image, int mirror);

// drawImage up to the device: the clipped quad of a source rectangle of a resolved image, with its
// texture rectangle and colour. False when nothing of it is visible.
bool prepareImageQuad(const F2DDrawStateStack& states, const FImageRef& image, const FRect& source,
                      const FPoint& position, float scaleX, float scaleY, std::uint32_t colour, float rotation,
                      int mirror, GlyphQuad& out);
// drawGlyph up to the device: the glyph's atlas rectangle drawn from corner at the glyph scale,
// clipped into the list's last entry (a new one unless the last is spare).
void clipGlyphQuad(const F2DDrawStateStack& states, const FImageRef& atlas, const FRectF& atlasRect,
                   const FPointF& corner, float scale, std::uint32_t colour, GlyphQuadList& list);
// Drops a spare last entry once every glyph is placed.
void finishGlyphQuads(GlyphQuadList& list);

// The whole image at position, scale 1, opaque white (cursor images).
void drawImageAt(F2DRenderer& renderer, const FImageRef& image, const FPoint& position);
// The whole image stretched over rect.
void drawImageStretched(const FRect& rect, F2DRenderer& renderer, const FImageRef& image, std::uint32_t colour);
// Pushes a group's draw state on the renderer's stack; screen is the graphics service's screen
// rectangle, which clips the first state.
const F2DDrawState& pushDrawState(const FPoint& offset, F2DRenderer& renderer, const FRect& rect, float rotation,
                                  const FPointF& scale, const FPoint& pivot, bool scaleFlag, bool rotationFlag,
                                  const FRect& screen);
