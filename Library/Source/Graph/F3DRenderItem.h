// F3DRenderItem: one item of a 3D render list as the 2D renderers see it. The list hands an item
// to the renderer it draws with, drawItem for an item drawn at once and drawSortedItem for one
// it first sorted by depth; the renderer marks the item drawn in this frame (bit 0 of its status
// word) and lets the item draw itself with it.
//
// Threads: the thread that draws the frame. The render list reads the status word with atomic
// operations, so the renderer sets its bit with one.
#pragma once

#include <atomic>
#include <cstdint>

class F2DRenderer;

class F3DRenderItem {
public:
    static constexpr std::uint32_t k_statusDrawn = 1u;

    virtual ~F3DRenderItem() = default;

    // Draws the item at once.
    virtual void render(F2DRenderer& renderer) = 0;
    // Draws the item in its place of the depth-sorted order.
    virtual void renderSorted(F2DRenderer& renderer) = 0;

    // Bit 0: drawn in this frame; the other bits belong to the render list.
    std::atomic<std::uint32_t> m_status{0};
};
