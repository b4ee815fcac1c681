// FImageWidget: shows one image asset in its rectangle (stretched to it), optionally mirrored, and
// tests the pointer against the image's alpha: a point hits where the pixel under it (of the mask
// image when one is set) has at least the alpha threshold. The widget holds one use of its image
// while it shows it.
//
// Threads: as every 2D object: changed on the draining thread (or by its builder), the twins from
// any thread; hitTest on the application thread.
#pragma once

#include "Graph/FSceneObject2D.h"
#include "Images/FImage.h"

#include <cstdint>

class FImageWidget : public FSceneObject2D {
public:
    enum Mirror : std::int32_t { k_mirrorNone = 0, k_mirrorLeftRight = 1, k_mirrorTopBottom = 2, k_mirrorBoth = 3 };

    FImageWidget() = default;
    // Gives back the uses of its image.
    ~FImageWidget() override;

    // Draining thread: shows the image (null: none). The old image loses this widget's use, the
    // new one gains it (and loads); with `resize` the widget takes the size of a loaded image.
    void setImage(FImageRef image, bool resize);
    // Any thread: the twin of setImage.
    void setImageOnOwnerThread(const FImageRef& image, bool resize);
    // The form screens call: the same as the twin.
    void assignImage(const FImageRef& image, bool resize) { setImageOnOwnerThread(image, resize); }
    // Draining thread: the image whose pixels the hit test reads instead of the shown one.
    void setMaskImage(const FImageRef& mask) { m_mask = mask; }
    void setMirror(std::int32_t mirror) { m_mirror = mirror; }
    // 0 turns the pixel test off: every point of the rectangle hits.
    void setAlphaThreshold(std::uint8_t threshold) { m_alphaThreshold = threshold; }
    // 0 alpha blending, 1 additive.
    void setBlendMode(std::int32_t mode) { m_blendMode = mode; }

    const FImageRef& image() const { return m_image; }
    const FImageRef& maskImage() const { return m_mask; }
    std::int32_t mirror() const { return m_mirror; }

    // The 2D object's fields, then the image id (0 = none), looked up in the table.
    // Draining thread: the shown image joins the live scene graph with the widget (an animation
    // proxy then takes its positioning calls from other threads through the call queue).
    void attach() override;

    void load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) override;
    void describe(FString& text) const override;
    bool hitTest(const FPoint& point) const override;
    void draw(F2DRenderer& renderer) override;

private:
    std::int32_t m_blendMode = 0;
    FImageRef m_image;
    FImageRef m_mask;
    std::int32_t m_mirror = k_mirrorNone;
    std::uint8_t m_alphaThreshold = 32;
};

using FImageWidgetRef = FSharedPtr<FImageWidget>;
