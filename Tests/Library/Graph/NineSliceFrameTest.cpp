/*
 * Checks where a frame of nine images puts its pieces and how alpha passes through it. The fixture
 * supplies images of known sizes and a factory that sizes each piece to its image, so a rectangle
 * that differs from the image size is the work of the frame's layout. The tests build or lay out a
 * frame, then read the result back by piece index.
 */
#include "Library/Graph/SceneObjectTesting.h"

#include "Graph/NineSliceFrame.h"

using namespace scenetest;

namespace {

class NineSlice : public SceneFixture {
protected:
    // Corners of 10 x 10, edges 10 thick, a centre of 4 x 4.
    static NineSliceFrame::Images images() {
        // Row by row from the top left. The loop below pairs sizes[i] with made[i], so this order
        // must match the frame's piece indices.
        const FImage::Size sizes[] = {{10, 10}, {4, 10},  {10, 10}, {10, 4}, {4, 4},
                                      {10, 4},  {10, 10}, {4, 10},  {10, 10}};
        NineSliceFrame::Images made;
        for (int i = 0; i < NineSliceFrame::k_pieceCount; ++i) {
            made[i] = makeSharedPtr<FImage>();
            made[i]->setPixels(sizes[i], k_pixelFormatBGRA, allocatePixels(std::size_t{4} * sizes[i].w * sizes[i].h),
                               sizes[i].w * 4, 1.0f);
        }
        return made;
    }

    // Pieces as plain objects sized to their images, as image widgets size themselves.
    static FSceneObject2DRef makePiece(const FImageRef& image) {
        FSceneObject2DRef piece = FSceneObject2DRef::wrap(new PlainObject);
        const FImage::Size size = image->getSize();
        piece->setRect(FRect::fromSize(size.w, size.h));
        return piece;
    }

    FRect pieceRect(const NineSliceFrame& frame, int index) { return frame.piece(index)->getRect(); }
};

// The frame is 100 x 60 and the corners take 10 at either end, which leaves 80 x 40 for the
// centre. Pieces are placed relative to the frame: the top left one is at 0,0 although the frame
// sits at 200,100.
TEST_F(NineSlice, CornersKeepTheirSizeWhileEdgesAndCentreStretch) {
    NineSliceFrame frame(images(), {200, 100, 300, 160}, &makePiece);
    EXPECT_EQ(frame.getRect(), (FRect{200, 100, 300, 160}));
    ASSERT_EQ(frame.childCount(), 9u);
    EXPECT_TRUE(frame.getChildAt(0) == frame.piece(NineSliceFrame::k_topLeft));
    const struct {
        int piece;
        FRect expected;
    } cases[] = {
        {NineSliceFrame::k_topLeft, {0, 0, 10, 10}},        {NineSliceFrame::k_top, {10, 0, 90, 10}},
        {NineSliceFrame::k_topRight, {90, 0, 100, 10}},     {NineSliceFrame::k_left, {0, 10, 10, 50}},
        {NineSliceFrame::k_centre, {10, 10, 90, 50}},       {NineSliceFrame::k_right, {90, 10, 100, 50}},
        {NineSliceFrame::k_bottomLeft, {0, 50, 10, 60}},    {NineSliceFrame::k_bottom, {10, 50, 90, 60}},
        {NineSliceFrame::k_bottomRight, {90, 50, 100, 60}},
    };
    for (const auto& c : cases) EXPECT_EQ(pieceRect(frame, c.piece), c.expected) << c.piece;
}

TEST_F(NineSlice, AFrameNarrowerThanTwoCornersOverlapsItsColumns) {
    NineSliceFrame frame(images(), {0, 0, 100, 60}, &makePiece);
    // The right column starts at 15 - 10 = 5 while the top edge still starts at 10, so that edge
    // runs from 10 back to 5. Its width is then -5, not clamped to 0.
    frame.layout({0, 0, 15, 60});
    EXPECT_EQ(pieceRect(frame, NineSliceFrame::k_topRight), (FRect{5, 0, 15, 10}));
    EXPECT_EQ(pieceRect(frame, NineSliceFrame::k_top).width(), -5);
    EXPECT_EQ(frame.getRect(), (FRect{0, 0, 15, 60}));
}

TEST_F(NineSlice, AlphaGoesToEveryPieceNotToTheFrame) {
    NineSliceFrame frame(images(), {0, 0, 100, 60}, &makePiece);
    frame.setAlphaOnOwnerThread(0);
    for (int i = 0; i < NineSliceFrame::k_pieceCount; ++i) EXPECT_EQ(frame.piece(i)->getAlpha(), 0) << i;
    EXPECT_EQ(frame.getAlpha(), 255);
}

}  // namespace
