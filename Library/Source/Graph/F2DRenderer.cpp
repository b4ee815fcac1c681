#include "Graph/F2DRenderer.h"

#include <cmath>

float F2DRenderer::s_vertexDepth = 1.0f;

F2DRenderer::F2DRenderer(FGraphDX9Module* graphics) : m_noDevice(graphics == nullptr), m_graphics(graphics) {}

F2DRenderer::~F2DRenderer() { m_drawStates.clear(); }

void F2DRenderer::end3DPass() {
    endViewport();
    resetRenderStates();
    resetDepth();
}

FPointF GlyphQuad::textureCoordinate(int i) const {
    const FPointF& t = texturePoints[i];
    return {textureRect.uL + (textureRect.uR - textureRect.uL) * t.x,
            textureRect.vT + (textureRect.vB - textureRect.vT) * t.y};
}

FPointF rotatePoint(const FPointF& p, const FPointF& centre, float degrees) {
    if (degrees == 0.0f) return p;
    const float a = static_cast<float>(degrees * 0.017453292519943295);
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float dx = p.x - centre.x;
    const float dy = p.y - centre.y;
    return {centre.x + dx * c - dy * s, centre.y + dy * c + dx * s};
}

std::int32_t nearestInt(float x) {
    const auto t = static_cast<std::int32_t>(x);
    if (x >= 0.0f) return static_cast<std::int32_t>(x + 0.5f) != t ? t + 1 : t;
    return static_cast<std::int32_t>(x - 0.5f) != t ? t - 1 : t;
}

FImageRef resolveImage(const FImageRef& image) {
    FImageRef owner = image;
    while (owner && owner->getSource()) owner = FImageRef(owner->getSource());
    return owner;
}

bool clipQuad(const FPoint& position, const F2DDrawStateStack& states, const FRect& rect, const FPointF& pivot,
              float rotation, float scaleX, float scaleY, FConvexPolygon& out, FPolygonPoints* texturePoints) {
    const float x0 = static_cast<float>(rect.left + position.x);
    const float y0 = static_cast<float>(rect.top + position.y);
    const float x1 = x0 + static_cast<float>(rect.right - rect.left) * scaleX;
    const float y1 = y0 + static_cast<float>(rect.bottom - rect.top) * scaleY;

    const FConvexPolygon local = rotation == 0.0f ? FConvexPolygon(FRectF{x0, y0, x1, y1})
                                                  : FConvexPolygon::fromPoints(rotatePoint({x0, y0}, pivot, -rotation),
                                                                               rotatePoint({x0, y1}, pivot, -rotation),
                                                                               rotatePoint({x1, y1}, pivot, -rotation),
                                                                               rotatePoint({x1, y0}, pivot, -rotation));
    const F2DDrawState* top = states.top();
    if (!top) {
        out = local;
    } else if (top->m_identity) {
        intersectPolygons(local, top->m_clip, out);
    } else {
        FPolygonPoints placed;
        for (const FPointF& p : local.points()) placed.add(top->m_accumulated.transformPoint(p));
        intersectPolygons(FConvexPolygon::hullOf(placed), top->m_clip, out);
    }
    if (out.count() < 3) return false;

    if (texturePoints) {
        texturePoints->clear();
        for (const FPointF& p : out.points()) {
            const FPointF back = rotatePoint(top ? top->m_accumulatedInverse.transformPoint(p) : p, pivot, rotation);
            texturePoints->add({(back.x - x0) / (x1 - x0), (back.y - y0) / (y1 - y0)});
        }
    }
    return true;
}

FTextureRect computeTextureRect(const FRect& source, const FImage& image, int mirror) {
    const FImage::Size size = image.getSize();
    const FImage::Rect pixels = image.getSourceRect();
    const float s = image.getScale();
    if (s == 1.0f && mirror == 0 && pixels.right == size.w && pixels.bottom == size.h &&
        source == FRect::fromSize(size.w, size.h))
        return {0.0f, 1.0f, 1.0f, 0.0f};
    if (pixels.width() <= 0 || pixels.height() <= 0) return {};

    const auto scaled = [s](std::int32_t v) { return std::trunc(static_cast<float>(v) * s); };
    const float tw = scaled(size.w);
    const float th = scaled(size.h);
    // The source rectangle with y counted upward, clamped to the texture.
    FRectF m = intersectRects({0.0f, 0.0f, tw, th}, {static_cast<float>(source.left), th - source.bottom,
                                                     static_cast<float>(source.right), th - source.top});
    // Where the pixels lie in the texture; mirroring reflects them across the whole texture, so
    // that a source rectangle smaller than the image shows its own pixels mirrored (reflected
    // across the source rectangle's width they would be other pixels of the image).
    FRectF r{scaled(pixels.left), scaled(pixels.top), scaled(pixels.right), scaled(pixels.bottom)};
    if (mirror == 1 || mirror == 3) r = {tw - r.right, r.top, tw - r.left, r.bottom};
    if (mirror == 2 || mirror == 3) r = {r.left, th - r.bottom, r.right, th - r.top};
    m = intersectRects(m, r);

    const float iw = 1.0f / static_cast<float>(pixels.width());
    const float ih = 1.0f / static_cast<float>(pixels.height());
    const float ua = (m.left - r.left) * iw;
    const float ub = (m.right - r.left) * iw;
    const float va = (m.top - r.top) * ih;
    const float vb = (m.bottom - r.top) * ih;
    switch (mirror) {
        case 1:
            return {ub, vb, ua, va};
        case 2:
            return {ua, va, ub, vb};
        case 3:
            return {ub, va, ua, vb};
        default:
            return {ua, vb, ub, va};
    }
}

bool prepareImageQuad(const F2DDrawStateStack& states, const FImageRef& image, const FRect& source,
                      const FPoint& position, float scaleX, float scaleY, std::uint32_t colour, float rotation,
                      int mirror, GlyphQuad& out) {
    FImageRef owner = resolveImage(image);
    if (!owner) return false;
    const FImage::Size size = owner->getSize();
    const FImage::Rect pixels = owner->getSourceRect();
    const FImage::Pivot pivot = owner->getPivot();
    const FPointF centre{pivot.x * scaleX + static_cast<float>(position.x),
                         pivot.y * scaleY + static_cast<float>(position.y)};

    FRect quad = source;
    FPoint at = position;
    if (size.w != pixels.width() || size.h != pixels.height()) {
        // A trimmed image: the quad covers the stored pixels, placed where they lie in the image.
        quad = {source.left, source.top, source.left + pixels.width(), source.top + pixels.height()};
        at = {nearestInt(static_cast<float>(pixels.left) * scaleX + static_cast<float>(position.x)),
              nearestInt(static_cast<float>(size.h - pixels.bottom) * scaleY + static_cast<float>(position.y))};
    }
    if (!clipQuad(at, states, quad, centre, rotation, scaleX, scaleY, out.polygon, &out.texturePoints)) return false;
    out.textureRect = computeTextureRect(source, *owner, mirror);
    out.colour = colour;
    out.image = std::move(owner);
    return true;
}

void clipGlyphQuad(const F2DDrawStateStack& states, const FImageRef& atlas, const FRectF& atlasRect,
                   const FPointF& corner, float scale, std::uint32_t colour, GlyphQuadList& list) {
    if (!atlas) return;
    // The glyph box starts at the corner whatever the scale: the quad's origin is the atlas
    // rectangle's top-left moved by this position.
    const FPoint position{static_cast<std::int32_t>(corner.x - atlasRect.left),
                          static_cast<std::int32_t>(corner.y - atlasRect.top)};
    if (!list.spare) list.quads.emplace_back();
    GlyphQuad& quad = list.quads.back();
    quad.polygon.clear();
    quad.texturePoints.clear();

    const FRect rect{static_cast<std::int32_t>(atlasRect.left), static_cast<std::int32_t>(atlasRect.top),
                     static_cast<std::int32_t>(atlasRect.right), static_cast<std::int32_t>(atlasRect.bottom)};
    const FImage::Pivot pivot = atlas->getPivot();
    const bool visible =
        clipQuad(position, states, rect, {pivot.x, pivot.y}, 0.0f, scale, scale, quad.polygon, &quad.texturePoints);
    list.spare = !visible;
    if (!visible) return;
    quad.colour = colour;
    quad.image = atlas;
    quad.textureRect = computeTextureRect(rect, *atlas, 0);
}

void finishGlyphQuads(GlyphQuadList& list) {
    if (list.spare && !list.quads.empty()) list.quads.pop_back();
    list.spare = false;
}

void drawImageAt(F2DRenderer& renderer, const FImageRef& image, const FPoint& position) {
    if (!image) return;
    const FImage::Size size = image->getSize();
    renderer.drawImage(image, FImageRef(), FRect::fromSize(size.w, size.h), position, 1.0f, 1.0f, k_colorOpaqueWhite,
                       0.0f, 0);
}

void drawImageStretched(const FRect& rect, F2DRenderer& renderer, const FImageRef& image, std::uint32_t colour) {
    if (!image) return;
    const FImage::Size size = image->getSize();
    if (size.w <= 0 || size.h <= 0) return;  // nothing to stretch
    renderer.drawImage(image, FImageRef(), FRect::fromSize(size.w, size.h), {rect.left, rect.top},
                       static_cast<float>(rect.width()) / static_cast<float>(size.w),
                       static_cast<float>(rect.height()) / static_cast<float>(size.h), colour, 0.0f, 0);
}

const F2DDrawState& pushDrawState(const FPoint& offset, F2DRenderer& renderer, const FRect& rect, float rotation,
                                  const FPointF& scale, const FPoint& pivot, bool scaleFlag, bool rotationFlag,
                                  const FRect& screen) {
    return renderer.drawStates().push(rect, offset, rotation, scale, pivot, scaleFlag, rotationFlag, screen);
}
