/*
 * Builds a frame out of nine child pieces and fits them into a rectangle. createParts makes the
 * pieces and ends in layout, which gives each piece its position and stretches the edges and the
 * centre. Later calls of layout reuse the same pieces; the sizes follow from the top-left corner.
 */
#include "Graph/NineSliceFrame.h"

#include "Graph/FImageWidget.h"

NineSliceFrame::NineSliceFrame(const Images& images, const FRect& rect, PieceMaker makePiece) {
    // Set first, because createParts lays the pieces out on getRect().
    setRectOnOwnerThread(rect);
    createParts(images, makePiece);
}

NineSliceFrame::~NineSliceFrame() = default;

FSceneObject2DRef NineSliceFrame::makeImagePiece(const FImageRef& image) {
    auto* widget = new FImageWidget();
    const FSceneObject2DRef piece = FSceneObject2DRef::wrap(widget);
    widget->setImageOnOwnerThread(image, true);
    return piece;
}

void NineSliceFrame::createParts(const Images& images, PieceMaker makePiece) {
    for (int i = 0; i < k_pieceCount; ++i) {
        // The old piece has to leave the frame before its slot is overwritten, since the slot's
        // handle is what names it.
        if (m_pieces[i]) removeChildOnOwnerThread(m_pieces[i]);
        m_pieces[i] = (makePiece ? makePiece : &makeImagePiece)(images[i]);
        addChild(m_pieces[i]);
    }
    layout(getRect());
}

void NineSliceFrame::layout(const FRect& rect) {
    setRectOnOwnerThread(rect);
    // The top-left piece sets the size of all four corners. Without it the corners count as 0 by 0
    // and the inner area fills the whole rectangle.
    const FSceneObject2DRef& corner = m_pieces[k_topLeft];
    const std::int32_t cw = corner ? corner->getWidth() : 0;
    const std::int32_t ch = corner ? corner->getHeight() : 0;
    // The width between the corners: for a rectangle from 10 to 110 and corners 16 wide, iw is 110
    // - 32 - 10 = 68, and the right column starts at 16 + 68 = 84.
    const std::int32_t iw = rect.right - 2 * cw - rect.left;
    const std::int32_t ih = rect.bottom - 2 * ch - rect.top;
    const struct {
        int piece;
        FPoint position;
        bool stretchesAcross;  // takes the inner width
        bool stretchesDown;  // takes the inner height
    } places[] = {
        {k_topLeft, {0, 0}, false, false},
        {k_top, {cw, 0}, true, false},
        {k_topRight, {cw + iw, 0}, false, false},
        {k_left, {0, ch}, false, true},
        {k_centre, {cw, ch}, true, true},
        {k_right, {cw + iw, ch}, false, true},
        {k_bottomLeft, {0, ch + ih}, false, false},
        {k_bottom, {cw, ch + ih}, true, false},
        {k_bottomRight, {cw + iw, ch + ih}, false, false},
    };
    for (const auto& place : places) {
        FSceneObject2D* piece = m_pieces[place.piece].get();
        if (!piece) continue;
        piece->setPositionOnOwnerThread(place.position);
        if (place.stretchesAcross) piece->setWidthOnOwnerThread(iw);
        if (place.stretchesDown) piece->setHeightOnOwnerThread(ih);
    }
}

void NineSliceFrame::setAlpha(std::uint8_t alpha) {
    for (const FSceneObject2DRef& piece : m_pieces) {
        if (piece) piece->setAlphaOnOwnerThread(alpha);
    }
}

FSceneObject2DRef NineSliceFrame::piece(int index) const {
    return index >= 0 && index < k_pieceCount ? m_pieces[index] : FSceneObject2DRef();
}
