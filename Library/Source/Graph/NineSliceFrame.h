// NineSliceFrame: a group that draws a resizable frame from nine images: four corners that keep
// their size, four edges that stretch along one axis and a centre that stretches along both. It
// makes one image piece per image as its children and lays them out whenever it is given a new
// rectangle. Pop-up boxes and panels use it.
//
// Threads: built by its creator (any thread, before it is attached); layout and setAlpha from
// any thread (they go through the pieces' twins).
#pragma once

#include "Graph/FSceneGroup2D.h"
#include "Images/FImage.h"

#include <array>
#include <cstdint>

class NineSliceFrame : public FSceneGroup2D {
public:
    enum Piece : int {
        k_topLeft,
        k_top,
        k_topRight,
        k_left,
        k_centre,
        k_right,
        k_bottomLeft,
        k_bottom,
        k_bottomRight,
        k_pieceCount
    };
    using Images = std::array<FImageRef, k_pieceCount>;
    // Makes the image object of one piece, sized to its image.
    using PieceMaker = FSceneObject2DRef (*)(const FImageRef& image);

    // The images in piece order; the frame takes `rect` and lays its pieces out in it. Each
    // piece is an image widget showing its image at the image's size, unless `makePiece` makes
    // the pieces.
    NineSliceFrame(const Images& images, const FRect& rect, PieceMaker makePiece = nullptr);
    // The image widget of a piece: shows the image, sized to it.
    static FSceneObject2DRef makeImagePiece(const FImageRef& image);
    ~NineSliceFrame() override;

    // Any thread: the frame takes the rectangle (in its parent's coordinates) and places the
    // pieces in it: corners of the top-left piece's size, edges and centre stretched between.
    virtual void layout(const FRect& rect);
    // Any thread: every piece takes the alpha; the frame keeps its own.
    void setAlpha(std::uint8_t alpha) override;

    // The piece object at a position, or an empty handle.
    FSceneObject2DRef piece(int index) const;

    // Any thread: nine new pieces from the images replace the current ones (which leave the
    // frame) and are laid out on the frame's rectangle. New pieces are opaque.
    void createParts(const Images& images, PieceMaker makePiece = nullptr);

    std::array<FSceneObject2DRef, k_pieceCount> m_pieces;
};
