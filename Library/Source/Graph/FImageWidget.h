// FImageWidget: shows one image asset in its rectangle (stretched to it), optionally mirrored, and
// tests the pointer against the image's alpha: a point hits where the pixel under it (of the mask
// image when one is set) has at least the alpha threshold. The widget owns its image and, while
// visible, holds a use of it (a hidden widget lets its image unload). It may be turned by an angle
// about its centre, and it keeps a frame list: images of which the current frame is selected;
// while the list holds any, the widget draws none of its own (whoever fills it draws them).
//
// Threads: as every 2D object: changed on the draining thread (or by its builder), the twins from
// any thread; hitTest on the application thread.
#pragma once

#include "Graph/FSceneObject2D.h"
#include "Images/FImage.h"

#include <cstdint>
#include <vector>

class FImageWidget : public FSceneObject2D {
public:
    enum Mirror : std::int32_t { k_mirrorNone = 0, k_mirrorLeftRight = 1, k_mirrorTopBottom = 2, k_mirrorBoth = 3 };

    FImageWidget() = default;
    // Gives back the use and the ownership of its image.
    ~FImageWidget() override;

    // Draining thread: shows the image (null: none). The old image loses this widget as owner
    // and, while it is visible, its use; the new one gains them (a use loads); with `resize` the
    // widget takes the size of a loaded image.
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

    // Draining thread: the angle (degrees) the image is drawn turned by, about the rectangle's
    // centre; the hit test turns the point back by it. The twin from any thread.
    void setRotation(float degrees) { m_rotation = degrees; }
    void setRotationOnOwnerThread(float degrees);
    float getRotation() const { return m_rotation; }

    // The frame list. Draining thread: appends an image; selects the current frame (an index
    // into the list). The twin from any thread. The list empties when the geometry changes.
    void addFrame(const FImageRef& image) { m_frames.push_back(image); }
    void setFrame(std::int32_t frame) { m_frame = frame; }
    void setFrameOnOwnerThread(std::int32_t frame);
    std::size_t frameCount() const { return m_frames.size(); }
    // Draining thread: a new handle to the current frame's image (empty when the index is outside
    // the list).
    FImageRef getCurrentImageRef() const;

    const FImageRef& image() const { return m_image; }
    const FImageRef& maskImage() const { return m_mask; }
    std::int32_t mirror() const { return m_mirror; }

    // The 2D object's fields, then the image id (0 = none), looked up in the table.
    // Draining thread: the shown image joins the live scene graph with the widget (an animation
    // proxy then takes its positioning calls from other threads through the call queue).
    void attach() override;

    void load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) override;
    void onGeometryChanged() override;
    // A change of visibility with an image gives the image this widget's use or takes it back.
    void setVisible(std::uint8_t visible) override;
    void describe(FString& text) const override;
    bool hitTest(const FPoint& point) const override;
    void draw(F2DRenderer& renderer) override;

private:
    // The outline drawn at the overlay setting of outlines: red 233, green 150, blue 122.
    static constexpr std::uint32_t k_outlineColour = 0xFFE9967Au;

    void drawImage(F2DRenderer& renderer);

    std::int32_t m_blendMode = 0;
    FImageRef m_image;
    FImageRef m_mask;
    std::int32_t m_mirror = k_mirrorNone;
    std::uint8_t m_alphaThreshold = 32;
    float m_rotation = 0.0f;
    std::vector<FImageRef> m_frames;
    std::int32_t m_frame = 0;
};

using FImageWidgetRef = FSharedPtr<FImageWidget>;
