/*
 * Turns 2D drawing calls into vertices in local memory and submits them to Direct3D 9 at once.
 * Filled rectangles, images and glyphs are first clipped to convex polygons, then placed by
 * devicePoint; lines and outlines go through linePoint unclipped. Before submitting, a draw
 * selects its vertex format, and textured draws then bind their texture. m_texturedVertices
 * remembers the selected format between draws, so clear must run at the start of a frame to bring
 * device and flag into agreement.
 */
#include "Modules/Graphics/F2DRendererDX9.h"

#include "Direct3D9/D3D9.h"
#include "Graph/F3DRenderItem.h"
#include "Graph/FFont.h"
#include "Graph/FMaterialDX9.h"
#include "Modules/Graphics/FGraphDX9Module.h"

#include <array>
#include <vector>

namespace {

// Direct3D reads these structs as raw memory, so the member order must stay that of the vertex
// format: position, diffuse colour, then texture coordinates.
struct ColourVertex {
    float x, y, z;
    std::uint32_t colour;
};

struct TexturedVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

// The struct size is passed as the stride of each draw; padding would shift every vertex after the
// first.
static_assert(sizeof(ColourVertex) == 16 && sizeof(TexturedVertex) == 24);

// What beginViewport saved, shared by all renderers.
D3DVIEWPORT9 s_savedViewport{};
DWORD s_savedFvf = 0;

// Loads an image that is not loaded yet, and the images it takes its pixels from.
void ensureImageLoaded(const FImageRef& image) {
    // Each link is loaded before its source is read, so a source that loading itself sets is
    // followed too. A null image does nothing; the chain must not loop back on itself.
    for (FImage* link = image.get(); link; link = link->getSource().get()) link->ensureLoaded();
}

}  // namespace

IDirect3DDevice9* F2DRendererDX9::device() const { return graphics() ? graphics()->device() : nullptr; }

// Does not test graphics() for null: callers check device() first.
float F2DRendererDX9::backBufferHeight() const {
    return static_cast<float>(graphics()->presentParameters().BackBufferHeight);
}

// With a back buffer 600 high and the offset (-0.5, 0.5), the point (10, 20) becomes (9.5, 580.5);
// linePoint gives (10, 580).
FPointF F2DRendererDX9::devicePoint(const FPointF& p) const {
    const FPointF offset = graphics()->vertexOffset();
    return {p.x + offset.x, backBufferHeight() - p.y + offset.y};
}

FPointF F2DRendererDX9::linePoint(std::int32_t x, std::int32_t y) const {
    return {static_cast<float>(x), backBufferHeight() - static_cast<float>(y)};
}

// Sets the colour state directly because useColourVertices would return early when the flag is
// already false, whatever the device holds. The depth restarts even without a device.
void F2DRendererDX9::clear() {
    if (IDirect3DDevice9* d = device()) {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, k_colorOpaqueBlack, 1.0f, 0);
        // The vertex cache only knows what it set itself: a reset device or other drawing since
        // the last frame may have left any format behind.
        d->SetFVF(FGraphDX9Module::k_colourFvf);
        d->SetVertexShader(nullptr);
        d->SetTexture(0, nullptr);
        m_texturedVertices = false;
    }
    setVertexDepth(1.0f);
}

void F2DRendererDX9::resetRenderStates() {
    if (graphics()) graphics()->applyDefault2DStates();
}

void F2DRendererDX9::drawSortedItem(F3DRenderItem* item) {
    if (!item) return;
    item->m_status.fetch_or(F3DRenderItem::k_statusDrawn);
    item->renderSorted(*this);
}

void F2DRendererDX9::drawItem(F3DRenderItem* item) {
    if (!item) return;
    item->m_status.fetch_or(F3DRenderItem::k_statusDrawn);
    item->render(*this);
}

// The kind is passed on as Direct3D's own number, such as 2 for the view and 3 for the projection
// matrix.
void F2DRendererDX9::setTransform(std::uint32_t kind, const D3DMATRIX* matrix) {
    if (IDirect3DDevice9* d = device()) d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(kind), matrix);
}

void F2DRendererDX9::useColourVertices() {
    IDirect3DDevice9* d = device();
    if (!d || !m_texturedVertices) return;
    d->SetFVF(FGraphDX9Module::k_colourFvf);
    d->SetVertexShader(nullptr);
    // Colour vertices carry no texture coordinates, so the last image's texture must not stay
    // bound.
    d->SetTexture(0, nullptr);
    m_texturedVertices = false;
}

// Leaves the texture alone; bindTexture has to follow before the draw.
void F2DRendererDX9::useTexturedVertices() {
    IDirect3DDevice9* d = device();
    if (!d || m_texturedVertices) return;
    d->SetFVF(FGraphDX9Module::k_quadFvf);
    d->SetVertexShader(nullptr);
    m_texturedVertices = true;
}

// Mode 0 blends by alpha, mode 1 adds; other modes keep the current factors. For source 0.8 at
// alpha 0.5 over 0.6, mode 0 gives 0.4 + 0.3 = 0.7 and mode 1 gives 0.4 + 0.6 = 1.0.
void F2DRendererDX9::setBlendMode(int mode) {
    IDirect3DDevice9* d = device();
    if (!d || (mode != 0 && mode != 1)) return;
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, mode == 0 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
}

void F2DRendererDX9::beginViewport(const D3DVIEWPORT9& viewport) {
    IDirect3DDevice9* d = device();
    if (!d || m_viewportSaved) return;
    d->GetFVF(&s_savedFvf);
    d->GetViewport(&s_savedViewport);
    d->SetViewport(&viewport);
    m_viewportSaved = true;
}

void F2DRendererDX9::endViewport() {
    IDirect3DDevice9* d = device();
    // Without a matching begin, the saved values would be zero or left from an earlier pair.
    if (!d || !m_viewportSaved) return;
    d->SetViewport(&s_savedViewport);
    d->SetFVF(s_savedFvf);
    m_viewportSaved = false;
}

void F2DRendererDX9::fillRect(std::uint32_t colour, const FRect& rect) {
    IDirect3DDevice9* d = device();
    FConvexPolygon polygon;
    if (!d || !clipQuad({0, 0}, drawStates(), rect, {0.0f, 0.0f}, 0.0f, 1.0f, 1.0f, polygon, nullptr)) return;
    useColourVertices();
    std::array<ColourVertex, FPolygonPoints::k_capacity> vertices;
    const float z = vertexDepth();
    for (int i = 0; i < polygon.count(); ++i) {
        const FPointF p = devicePoint(polygon[i]);
        vertices[i] = {p.x, p.y, z, colour};
    }
    // A fan of n points has n - 2 triangles, so a rectangle clipped to five corners gives three.
    // This relies on clipQuad returning false for fewer than three points, where the unsigned
    // count would be zero or wrap.
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, static_cast<UINT>(polygon.count() - 2), vertices.data(),
                       sizeof(ColourVertex));
}

void F2DRendererDX9::drawFrame(std::uint32_t colour, const FRect& rect) {
    IDirect3DDevice9* d = device();
    if (!d) return;
    useColourVertices();
    const float z = vertexDepth();
    const FPointF corners[4] = {linePoint(rect.left, rect.bottom), linePoint(rect.right, rect.bottom),
                                linePoint(rect.right, rect.top), linePoint(rect.left, rect.top)};
    // Back to the first corner, so that all four sides are drawn.
    std::array<ColourVertex, 5> strip;
    for (int i = 0; i < 5; ++i) strip[i] = {corners[i % 4].x, corners[i % 4].y, z, colour};
    d->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, strip.data(), sizeof(ColourVertex));
}

void F2DRendererDX9::drawLine(const FPoint& from, const FPoint& to, std::uint32_t colour) {
    IDirect3DDevice9* d = device();
    if (!d) return;
    useColourVertices();
    const float z = vertexDepth();
    const FPointF a = linePoint(from.x, from.y);
    const FPointF b = linePoint(to.x, to.y);
    const ColourVertex line[2] = {{a.x, a.y, z, colour}, {b.x, b.y, z, colour}};
    d->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(ColourVertex));
}

// Needs a non-null image and a device. A missing material, or one of another type, makes the cast
// null and so unbinds the texture.
void F2DRendererDX9::bindTexture(const FImageRef& image) {
    ensureImageLoaded(image);
    if (!image->getMaterial()) graphics()->createImageMaterial(image);
    const auto* material = dynamic_cast<const FMaterialDX9*>(image->getMaterial().get());
    // Without a texture the quad is still drawn, but never with the previous image's texture.
    device()->SetTexture(0, material ? material->texture() : nullptr);
}

void F2DRendererDX9::drawImage(const FImageRef& image, const FImageRef&, const FRect& source, const FPoint& position,
                               float scaleX, float scaleY, std::uint32_t colour, float rotation, int mirror) {
    IDirect3DDevice9* d = device();
    if (!d) return;
    ensureImageLoaded(image);  // its size and placement are known once it is loaded
    GlyphQuad quad;
    if (!prepareImageQuad(drawStates(), image, source, position, scaleX, scaleY, colour, rotation, mirror, quad))
        return;
    useTexturedVertices();
    // Binds the image the quad names, which need not be the one passed in, so bindTexture loads it
    // again if necessary.
    bindTexture(quad.image);
    std::array<TexturedVertex, FPolygonPoints::k_capacity> vertices;
    const float z = vertexDepth();
    for (int i = 0; i < quad.polygon.count(); ++i) {
        const FPointF p = devicePoint(quad.polygon[i]);
        const FPointF uv = quad.textureCoordinate(i);
        vertices[i] = {p.x, p.y, z, quad.colour, uv.x, uv.y};
    }
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, static_cast<UINT>(quad.polygon.count() - 2), vertices.data(),
                       sizeof(TexturedVertex));
}

void F2DRendererDX9::drawText(const FSharedPtr<FFont>& font, FTextLine& line, int, const FPoint& position,
                              int characterLimit) {
    if (!font || !device()) return;
    font->ensureLoaded();
    GlyphQuadList list;
    list.quads.reserve(static_cast<std::size_t>(line.textLength()));
    void* const context = line.drawContext;
    // drawGlyph finds the list through this pointer. The list is local, so the old value must come
    // back on both the normal and the exception path, or the line would keep a dangling pointer.
    line.drawContext = &list;
    try {
        FFont::drawLine(
            {static_cast<float>(position.x), static_cast<float>(position.y)}, line, *font,
            [this](const FGlyphDraw& glyph) { drawGlyph(glyph); }, characterLimit);
    } catch (...) {
        line.drawContext = context;
        throw;
    }
    line.drawContext = context;
    finishGlyphQuads(list);
    drawGlyphQuads(list);
}

void F2DRendererDX9::drawGlyph(const FGlyphDraw& glyph) {
    auto* list = static_cast<GlyphQuadList*>(glyph.drawContext);
    if (!list || !glyph.atlas || !*glyph.atlas) return;
    if ((*glyph.atlas)->getSource()) {
        clipGlyphQuad(drawStates(), resolveImage(*glyph.atlas), *glyph.atlasRect, glyph.corner, glyph.scale,
                      glyph.colour, *list);
    } else {
        clipGlyphQuad(drawStates(), *glyph.atlas, *glyph.atlasRect, glyph.corner, glyph.scale, glyph.colour, *list);
    }
}

void F2DRendererDX9::drawGlyphQuads(const GlyphQuadList& list) {
    IDirect3DDevice9* d = device();
    if (!d || list.quads.empty()) return;
    useTexturedVertices();
    const float z = vertexDepth();
    // With spare set, the last entry is not a glyph to draw: eight entries then give seven quads.
    // The empty list has already returned, so the subtraction cannot wrap.
    const std::size_t count = list.quads.size() - (list.spare ? 1 : 0);
    std::vector<bool> drawn(count, false);
    std::vector<TexturedVertex> vertices;
    for (std::size_t first = 0; first < count; ++first) {
        if (drawn[first]) continue;
        const FImageRef& image = list.quads[first].image;
        vertices.clear();
        // Every quad of this image, as a fan (0, 1, 2), (0, 2, 3), ... turned into a list.
        for (std::size_t i = first; i < count; ++i) {
            // Quads with images A, B, A give one draw for the first and third, then one for the
            // second. Glyphs of different atlases may therefore reach the device out of text
            // order.
            const GlyphQuad& quad = list.quads[i];
            if (drawn[i] || quad.image != image) continue;
            drawn[i] = true;
            auto vertex = [&](int k) {
                const FPointF p = devicePoint(quad.polygon[k]);
                const FPointF uv = quad.textureCoordinate(k);
                return TexturedVertex{p.x, p.y, z, quad.colour, uv.x, uv.y};
            };
            // Five points become (0, 1, 2), (0, 2, 3), (0, 3, 4): nine vertices. Unlike fans,
            // separate triangles let many quads share one draw call.
            for (int k = 0; k < quad.polygon.count(); ++k) {
                if (k >= 3) {
                    vertices.push_back(vertex(0));
                    vertices.push_back(vertex(k - 1));
                }
                vertices.push_back(vertex(k));
            }
        }
        // Quads without an image are already marked drawn, so the whole group is passed over once.
        if (!image || vertices.size() < 3) continue;
        bindTexture(image);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3), vertices.data(),
                           sizeof(TexturedVertex));
    }
}
