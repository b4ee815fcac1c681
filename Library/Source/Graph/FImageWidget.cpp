#include "Graph/FImageWidget.h"

#include "Graph/F2DRenderer.h"
#include "Graph/FScreenObjectTable.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FInStreambuf.h"

FImageWidget::~FImageWidget() {
    if (m_image) m_image->endUse();
}

void FImageWidget::setImage(FImageRef image, bool resize) {
    if (image == m_image) return;
    if (image) image->beginUse();
    if (m_image) m_image->endUse();
    m_image = std::move(image);
    if (m_image && isMarshalled()) m_image->attach();
    if (resize && m_image && m_image->isLoaded()) {
        const FImage::Size size = m_image->getSize();
        setSize({size.w, size.h});
    }
}

void FImageWidget::setImageOnOwnerThread(const FImageRef& image, bool resize) {
    if (marshalCall(this, &FImageWidget::setImage, image, resize)) requestCallQueueFlush();
}

void FImageWidget::attach() {
    FSceneObject2D::attach();
    if (m_image) m_image->attach();
}

void FImageWidget::load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) {
    FSceneObject2D::load(in, table, idList);
    const std::int16_t id = in.readS16();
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

bool FImageWidget::hitTest(const FPoint& point) const {
    if (!FSceneObject2D::hitTest(point)) return false;
    if (m_alphaThreshold == 0) return true;
    if (!m_image) return false;
    try {
        m_image->ensureLoaded();
    } catch (...) {
        return false;
    }
    if (m_image->getFormat() == 0) return false;
    const FRect rect = getRect();
    std::int32_t x = point.x - rect.left;
    std::int32_t y = point.y - rect.top;
    if (m_mirror & k_mirrorLeftRight) x = rect.width() - x - 1;
    if (m_mirror & k_mirrorTopBottom) y = rect.height() - y - 1;
    const FImage::Size size = m_image->getSize();
    if (rect.width() != size.w || rect.height() != size.h) {
        if (rect.width() == 0 || rect.height() == 0) return false;
        x = static_cast<std::int32_t>(static_cast<std::int64_t>(size.w) * x / rect.width());
        y = static_cast<std::int32_t>(static_cast<std::int64_t>(size.h) * y / rect.height());
    }
    if (x < 0 || y < 0 || x >= size.w || y >= size.h) return false;
    const FImage& source = m_mask ? *m_mask : *m_image;
    if (!source.usesPixelHitTest()) return true;
    return (source.readPixel(x, size.h - y - 1) >> 24) >= m_alphaThreshold;
}

void FImageWidget::draw(F2DRenderer& renderer) {
    if (const FSceneObject2DRef& background = decoration()) background->draw(renderer);
    if (!m_image) return;
    m_image->ensureLoaded();
    if (m_image->getFormat() == 0) return;
    const FImage::Size size = m_image->getSize();
    if (size.w <= 0 || size.h <= 0) return;
    const FRect rect = getRect();
    renderer.setBlendMode(m_blendMode);
    const std::uint32_t colour = static_cast<std::uint32_t>(getAlpha()) << 24 | 0x00FFFFFFu;
    renderer.drawImage(m_image, m_mask, FRect::fromSize(size.w, size.h), {rect.left, rect.top},
                       static_cast<float>(rect.width()) / static_cast<float>(size.w),
                       static_cast<float>(rect.height()) / static_cast<float>(size.h), colour, 0.0f, m_mirror);
}
