// The 2D renderer over the graphics module's Direct3D 9 device. The module builds one when it is
// constructed and hands it to the call-queue service, which passes it to every screen update
// and draw of a frame.
//
// Vertices are submitted from memory: colour vertices (x, y, z, colour; format 0x42, 16 bytes)
// for rectangles and lines, textured vertices (x, y, z, colour, u, v; format 0x142, 24 bytes) for
// images and glyphs. A 2D point (x, y), y down, becomes the vertex (x + offset.x, back-buffer
// height - y + offset.y) with the module's vertex offset (-0.5, +0.5), so that a quad's edges
// fall between pixel centres; outlines and lines go through pixel centres and take no offset.
// z is the shared vertex depth. Colours are written into the vertices unchanged.
//
// Threads: the main thread, while it draws a frame.
#pragma once

#include "Graph/F2DRenderer.h"

struct IDirect3DDevice9;

class F2DRendererDX9 final : public F2DRenderer, public FHeapObject {
public:
    explicit F2DRendererDX9(FGraphDX9Module* graphics) : F2DRenderer(graphics) {}

    // A line from one point to the other, both in screen coordinates (y down) like drawFrame's
    // rectangle: neither transformed nor clipped by the draw states.
    void drawLine(const FPoint& from, const FPoint& to, std::uint32_t colour) override;
    // The rectangle's clipped polygon as one triangle fan.
    void fillRect(std::uint32_t colour, const FRect& rect) override;
    // The closed outline of the rectangle through the centres of its edge pixels (left and top
    // columns/rows, right and bottom ones included), in screen coordinates.
    void drawFrame(std::uint32_t colour, const FRect& rect) override;
    void setBlendMode(int mode) override;
    // The image's clipped quad as one triangle fan over its texture. An image not loaded yet is
    // loaded first (with the images it shares pixels from), and its texture created when it has
    // none.
    void drawImage(const FImageRef& image, const FImageRef& second, const FRect& source, const FPoint& position,
                   float scaleX, float scaleY, std::uint32_t colour, float rotation, int mirror) override;
    // A laid-out line from position: the font is loaded first, every glyph is clipped through the
    // draw states into a quad, and the quads go to the device as one triangle list per atlas.
    void drawText(const FSharedPtr<FFont>& font, FTextLine& line, int unused, const FPoint& position,
                  int characterLimit) override;
    // Clips one glyph into the quad list that drawText keeps in the line's draw context.
    void drawGlyph(const FGlyphDraw& glyph) override;
    // The device part of drawing text: the glyph quads placed by clipGlyphQuad, one triangle list
    // per atlas image (in the order the images first occur), every quad once.
    void drawGlyphQuads(const GlyphQuadList& list);

    void setTransform(std::uint32_t kind, const D3DMATRIX* matrix) override;
    // Mark the item drawn in this frame, then let it draw itself (sorted, or at once); no
    // device work of their own. A null item is ignored.
    void drawSortedItem(F3DRenderItem* item) override;
    void drawItem(F3DRenderItem* item) override;
    // Save the vertex format and viewport and set the given viewport; a second begin before the
    // end is ignored. The saved values are process-wide.
    void beginViewport(const D3DVIEWPORT9& viewport) override;
    void endViewport() override;
    // The graphics module's default 2D states again (after 3D drawing inside a frame).
    void resetRenderStates() override;
    void resetDepth() override { setVertexDepth(0.0f); }
    float getDepth() override { return vertexDepth(); }
    // Clears the whole target and depth buffer to opaque black, depth 1.0, stencil 0; the 2D
    // depth starts again at 1.0. The frame starts with it, so it also puts the device back on
    // colour vertices without a texture, which the vertex cache then assumes.
    void clear() override;
    // Switch the device between the two vertex formats; only a change reaches the device.
    void useColourVertices() override;
    void useTexturedVertices() override;

private:
    IDirect3DDevice9* device() const;
    // The device position of a 2D point with the vertex offset; without it for lines.
    FPointF devicePoint(const FPointF& p) const;
    FPointF linePoint(std::int32_t x, std::int32_t y) const;
    float backBufferHeight() const;
    // Binds the texture of an image that owns its pixels, creating it first when there is none;
    // unbinds when there is still none.
    void bindTexture(const FImageRef& image);
};
