// The application module's renderer: it draws nothing. A screen is drawn into it once before it
// is shown so that what the screen would draw is made ready on the application thread.
//
// Threads: the application thread.
#pragma once

#include "Graph/F2DRenderer.h"
#include "Graph/FFont.h"

class F2DPreparationRenderer : public F2DRenderer {
public:
    F2DPreparationRenderer() : F2DRenderer(nullptr) {}

    void drawLine(const FPoint&, const FPoint&, std::uint32_t) override {}
    void fillRect(std::uint32_t, const FRect&) override {}
    void drawFrame(std::uint32_t, const FRect&) override {}
    void setBlendMode(int) override {}
    void drawImage(const FImageRef&, const FImageRef&, const FRect&, const FPoint&, float, float, std::uint32_t, float,
                   int) override {}
    // Loads the font the line is drawn with.
    void drawText(const FSharedPtr<FFont>& font, FTextLine&, int, const FPoint&, int) override {
        if (font) font->ensureLoaded();
    }
    void setTransform(std::uint32_t, const D3DMATRIX*) override {}
    void drawSortedItem(F3DRenderItem*) override {}
    void drawItem(F3DRenderItem*) override {}
    void beginViewport(const D3DVIEWPORT9&) override {}
    void endViewport() override {}
    void resetRenderStates() override {}
    void resetDepth() override {}
    float getDepth() override { return 0.0f; }
    void clear() override {}
    void useColourVertices() override {}
    void useTexturedVertices() override {}
    void drawGlyph(const FGlyphDraw&) override {}
};
