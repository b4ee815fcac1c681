/*
 * Draws an image stretched over the widget's rectangle and decides whether a point hits a
 * sufficiently opaque pixel of it. Changing the image, changing visibility and destruction all
 * report the old and new state to the asset-use helpers, which keeps the image's uses in step with
 * what is shown. The OnOwnerThread methods marshal to the plain setters, so the state is changed
 * in one place. Drawing and the pixel test both make sure the image is loaded first.
 */
#include "Graph/FImageWidget.h"

#include "Graph/F2DRenderer.h"
#include "Graph/FAssetUses.h"
#include "Graph/FGraphicsService.h"
#include "Graph/FScreenObjectTable.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FInStreambuf.h"

#include <cmath>
#include <numbers>

FImageWidget::~FImageWidget() { changeShownAsset(m_image.get(), nullptr, isVisible()); }

void FImageWidget::setImage(FImageRef image, bool resize) {
    // Setting the image already held ends here, so resize has no effect in that case.
    if (image == m_image) return;
    // Runs while m_image still holds the old image, since both pointers are needed.
    changeShownAsset(m_image.get(), image.get(), isVisible());
    m_image = std::move(image);
    if (m_image && isMarshalled()) m_image->attach();
    // An image not yet loaded leaves the widget's size as it is.
    if (resize && m_image && m_image->isLoaded()) {
        const FImage::Size size = m_image->getSize();
        setSize({size.w, size.h});
    }
}

void FImageWidget::setImageOnOwnerThread(const FImageRef& image, bool resize) {
    if (marshalCall(this, &FImageWidget::setImage, image, resize)) requestCallQueueFlush();
}

void FImageWidget::setVisible(std::uint8_t visible) {
    // Taken before the base class changes the state, so that the transition can be compared
    // afterwards.
    const bool was = isVisible();
    FSceneObject2D::setVisible(visible);
    followVisibility(m_image.get(), was, isVisible());
}

void FImageWidget::setRotationOnOwnerThread(float degrees) { marshalCall(this, &FImageWidget::setRotation, degrees); }

void FImageWidget::setFrameOnOwnerThread(std::int32_t frame) { marshalCall(this, &FImageWidget::setFrame, frame); }

FImageRef FImageWidget::getCurrentImageRef() const {
    // setFrame stores any index unchecked, and the list may have been emptied since, so the range
    // is checked here.
    if (m_frame < 0 || static_cast<std::size_t>(m_frame) >= m_frames.size()) return FImageRef();
    return m_frames[static_cast<std::size_t>(m_frame)];
}

void FImageWidget::onGeometryChanged() {
    FSceneObject2D::onGeometryChanged();
    // m_frame keeps its value and applies again once the list is refilled; until then the widget
    // draws its own image.
    m_frames.clear();
}

void FImageWidget::attach() {
    FSceneObject2D::attach();
    if (m_image) m_image->attach();
}

void FImageWidget::load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) {
    FSceneObject2D::load(in, table, idList);
    const std::int16_t id = in.readS16();
    // Id 0 leaves the image untouched; passing false keeps the widget's size instead of taking the
    // image's.
    if (id != 0) setImageOnOwnerThread(findScreenAssetById<FImage>(table, id), false);
}

void FImageWidget::describe(FString& text) const {
    FSceneObject2D::describe(text);
    text += u" | image ";
    if (m_image) {
        const FImage::Size size = m_image->getSize();
        text += FString::fromUtf8(std::to_string(size.w) + "x" + std::to_string(size.h));
    } else {
        text += u"none";
    }
}

bool FImageWidget::hitTest(const FPoint& at) const {
    FPoint point = at;
    // Turning the point lets the rest work on an unrotated rectangle. With a 100 by 100 rectangle
    // at the origin and 90 degrees, (80, 50) becomes (50, 80).
    if (m_rotation != 0.0f) {
        // The point turned by the angle about the rectangle's centre.
        const FRect r = getRect();
        const double cx = (r.left + r.right) / 2.0;
        const double cy = (r.top + r.bottom) / 2.0;
        const double a = m_rotation * std::numbers::pi / 180.0;
        const double dx = point.x - cx;
        const double dy = point.y - cy;
        point = {static_cast<std::int32_t>(std::lround(cx + dx * std::cos(a) - dy * std::sin(a))),
                 static_cast<std::int32_t>(std::lround(cy + dx * std::sin(a) + dy * std::cos(a)))};
    }
    if (!FSceneObject2D::hitTest(point)) return false;
    // Comes before the image check, so with threshold 0 a widget without an image can be hit too.
    if (m_alphaThreshold == 0) return true;
    if (!m_image) return false;
    // A failed load counts as a miss and does not reach the caller.
    try {
        m_image->ensureLoaded();
    } catch (...) {
        return false;
    }
    if (m_image->getFormat() == 0) return false;
    const FRect rect = getRect();
    std::int32_t x = point.x - rect.left;
    std::int32_t y = point.y - rect.top;
    // Mirroring is done in widget pixels, before scaling: in a width of 100, x 0 becomes 99.
    if (m_mirror & k_mirrorLeftRight) x = rect.width() - x - 1;
    if (m_mirror & k_mirrorTopBottom) y = rect.height() - y - 1;
    const FImage::Size size = m_image->getSize();
    if (rect.width() != size.w || rect.height() != size.h) {
        if (rect.width() == 0 || rect.height() == 0) return false;
        // The product is formed in 64 bits so that it cannot overflow. Image width 200, rectangle
        // width 100 and x 30 give pixel 60.
        x = static_cast<std::int32_t>(static_cast<std::int64_t>(size.w) * x / rect.width());
        y = static_cast<std::int32_t>(static_cast<std::int64_t>(size.h) * y / rect.height());
    }
    if (x < 0 || y < 0 || x >= size.w || y >= size.h) return false;
    // The mask is read at coordinates worked out from the shown image's size, so it has to match
    // that image.
    const FImage& source = m_mask ? *m_mask : *m_image;
    if (!source.usesPixelHitTest()) return true;
    // Rows are counted from the bottom here: in an image 10 high, y 0 reads row 9. The top byte is
    // the alpha.
    return (source.readPixel(x, size.h - y - 1) >> 24) >= m_alphaThreshold;
}

void FImageWidget::draw(F2DRenderer& renderer) {
    if (const FSceneObject2DRef& background = decoration()) background->draw(renderer);
    drawImage(renderer);
    if (statisticsOverlaySetting() == k_overlayOutlines) renderer.drawFrame(k_outlineColour, getRect());
}

void FImageWidget::drawImage(F2DRenderer& renderer) {
    if (!m_image || !m_frames.empty()) return;
    m_image->ensureLoaded();
    if (m_image->getFormat() == 0) return;
    const FImage::Size size = m_image->getSize();
    // Also keeps the scale divisions below from dividing by zero.
    if (size.w <= 0 || size.h <= 0) return;
    const FRect rect = getRect();
    renderer.setBlendMode(m_blendMode);
    // White with the widget's alpha in the top byte: alpha 128 gives 0x80FFFFFF.
    const std::uint32_t colour = static_cast<std::uint32_t>(getAlpha()) << 24 | 0x00FFFFFFu;
    renderer.drawImage(m_image, m_mask, FRect::fromSize(size.w, size.h), {rect.left, rect.top},
                       static_cast<float>(rect.width()) / static_cast<float>(size.w),
                       static_cast<float>(rect.height()) / static_cast<float>(size.h), colour, m_rotation, m_mirror);
}
