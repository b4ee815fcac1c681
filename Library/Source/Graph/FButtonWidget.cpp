#include "Graph/FButtonWidget.h"

#include "Graph/F2DRenderer.h"
#include "Graph/FAssetUses.h"
#include "Graph/FGraphicsService.h"
#include "Graph/FInputService.h"
#include "Graph/FScreen.h"
#include "Graph/FScreenObjectTable.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FInStreambuf.h"

#include <utility>

namespace {

// The keys of the six navigation targets of a button record, in file order: Up, Down, Left,
// Right, Shift+Tab, Tab.
constexpr std::uint16_t k_navigationKeys[6] = {0xE005, 0xE006, 0xE003, 0xE004, 0xE022, 0xE021};

// Whether the object and every group above it are visible: a button hidden with its panel
// while it was held is not on screen, though its own flag is still set.
bool shownWithItsParents(const FSceneObject2D* object) {
    for (; object; object = object->getParent()) {
        if (!object->isVisible()) return false;
    }
    return true;
}

}  // namespace

FButtonWidget::~FButtonWidget() {
    changeShownAsset(m_skin.get(), nullptr, isVisible());
    freeDelegate(m_onClick);
}

void FButtonWidget::setAsset(FButtonSkinRef skin) {
    if (skin == m_skin) return;
    changeShownAsset(m_skin.get(), skin.get(), isVisible());
    m_skin = std::move(skin);
}

void FButtonWidget::setVisible(std::uint8_t visible) {
    const bool was = isVisible();
    FSceneObject2D::setVisible(visible);
    followVisibility(m_skin.get(), was, isVisible());
}

void FButtonWidget::setEnabled(bool enabled) {
    if (readEnabled() == enabled) return;
    m_enabled = enabled ? 1 : 0;
    for (std::int32_t device = 0; device < k_deviceCount; ++device)
        FSceneObject2D::setCursorImage(device, enabled ? m_savedCursors[device] : CursorRef());
    if (!enabled) {
        m_hovered = 0;
        m_selected = 0;
    }
}

void FButtonWidget::setEnabledOnOwnerThread(bool enabled) {
    if (marshalCall(this, &FButtonWidget::setEnabled, enabled)) requestCallQueueFlush();
}

void FButtonWidget::setCaption(const FSharedPtr<FString>& text) {
    if (marshalCall(this, &FButtonWidget::storeCaption, text)) requestCallQueueFlush();
}

void FButtonWidget::storeCaption(const FSharedPtr<FString>& text) {
    FSharedPtr<FString> replaced;
    FScopedLock guard(lock());
    replaced = std::exchange(m_caption, text);
}

FSharedPtr<FString> FButtonWidget::caption() const {
    FScopedLock guard(lock());
    return m_caption;
}

void FButtonWidget::setCaptionWrap(bool wrap) {
    if (marshalCall(this, &FButtonWidget::storeCaptionWrap, wrap)) requestCallQueueFlush();
}

void FButtonWidget::relayoutCaption() {
    if (m_captionLabel) m_captionLabel->relayout();
}

void FButtonWidget::onScreenFilesLoaded() {
    FSceneObject2D::onScreenFilesLoaded();
    callBehindQueuedCalls(this, &FButtonWidget::relayoutCaption);
}

void FButtonWidget::setOnClick(const ClickDelegate* delegate) { assignDelegateClone(m_onClick, delegate); }

bool FButtonWidget::isEnabled() const { return callLocked(this, &FButtonWidget::readEnabled); }
bool FButtonWidget::isSelected() const { return callLocked(this, &FButtonWidget::readSelected); }
bool FButtonWidget::isPressed() const { return callLocked(this, &FButtonWidget::readPressed); }

int FButtonWidget::currentState() const {
    if (!m_skin) return -1;
    if (!m_enabled) return FButtonSkin::k_disabled;
    if (m_selected || (m_pressed && m_hovered)) return FButtonSkin::k_pressed;
    if (m_hovered) return FButtonSkin::k_hovered;
    return FButtonSkin::k_normal;
}

void FButtonWidget::playStateSound(int state) {
    if (m_skin && !m_skin->state(state).m_sound.isNull()) playUiSound(m_skin->state(state).m_sound);
}

void FButtonWidget::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    if (!m_enabled) return;
    const bool select = isSelectCode(code);
    FScreen* screen = getScreen();
    if (select && screen) screen->setFocus(this);
    if (m_selected && m_staysSelected) return;
    FSceneObject2D::onPointerDown(device, code, position);
    if (!select) return;
    playStateSound(FButtonSkin::k_pressed);
    m_pressed = 1;
    if (screen) screen->setCaptured(device, this);
}

void FButtonWidget::onPointerMove(std::int32_t device, const FPoint& position) {
    if (!m_enabled) return;
    FSceneObject2D::onPointerMove(device, position);
    if (m_pressed) {
        m_hovered = getRect().contains(position) ? 1 : 0;
        return;
    }
    if (!m_hovered) {
        playStateSound(FButtonSkin::k_hovered);
        if (m_skin && m_skin->m_hoverNumber > 0) {
            if (const FServiceUse<FInputService> input(FEngineServices::k_slotInput); input)
                input->onHoverFeedback(device, m_skin->m_hoverNumber);
        }
        m_hovered = 1;
    }
}

void FButtonWidget::onPointerLeave(std::int32_t device) {
    FSceneObject2D::onPointerLeave(device);
    m_hovered = 0;
}

void FButtonWidget::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    if (!m_pressed) return;
    FSceneObject2D::onPointerUp(device, code, position);
    if (!isSelectCode(code)) return;
    const bool live = m_enabled && shownWithItsParents(this);
    const bool inside = getRect().contains(position);
    if (inside && live) {
        playStateSound(FButtonSkin::k_normal);
        m_selected = m_toggleMode ? (m_selected ? 0 : 1) : 0;
    }
    m_pressed = 0;
    m_hovered = inside ? 1 : 0;
    if (FScreen* screen = getScreen()) screen->setCaptured(device, nullptr);
    // A press outlives what happened while it was held: a button disabled or hidden meanwhile
    // (a choice whose time ran out, a paused show, a box over it) lets go without clicking.
    if (inside && live && m_onClick) m_onClick->invoke(this);
}

void FButtonWidget::load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) {
    FSceneObject2D::load(in, table, idList);
    const std::int16_t skinId = in.readS16();
    const std::int16_t captionId = in.readS16();
    m_imageLayout = in.readU8();
    m_imageScale = static_cast<float>(in.readS32() / 1000.0);
    m_captionLineOption = in.readU8();
    m_captionLayoutMode = in.readU8();
    m_captionOffset.x = in.readS32();
    m_captionOffset.y = in.readS32();
    const bool enabled = in.readU8() == 1;
    for (std::uint16_t key : k_navigationKeys) {
        const std::uint32_t target = in.readU32();
        if (target != 0) m_navigationIds[key] = target;
    }
    if (skinId != 0) setAsset(findScreenAssetById<FButtonSkin>(table, skinId));
    if (captionId != 0) storeCaption(findTextEntryById(table, captionId));
    setEnabledOnOwnerThread(enabled);
}

void FButtonWidget::onDeactivate() {
    FSceneObject2D::onDeactivate();
    m_hovered = 0;
    m_selected = 0;
}

void FButtonWidget::setCursorImage(std::int32_t device, const CursorRef& image) {
    if (device < 0 || device >= k_deviceCount) return;
    m_savedCursors[device] = image;
    if (m_enabled) FSceneObject2D::setCursorImage(device, image);
}

FRect FButtonWidget::hitRect() const {
    const FRect rect = getRect();
    std::array<float, 4> ratios{};
    if (m_skin) ratios = m_skin->computeInsetRatios();
    const std::int32_t width = rect.width();
    const std::int32_t height = rect.height();
    return {rect.left + truncToInt(ratios[0] * width), rect.top + truncToInt(ratios[1] * height),
            rect.right + truncToInt(ratios[2] * width), rect.bottom + truncToInt(ratios[3] * height)};
}

bool FButtonWidget::hitTest(const FPoint& point) const {
    if (!FSceneObject2D::hitTest(point)) return false;
    return hitRect().contains(point);
}

void FButtonWidget::draw(F2DRenderer& renderer) {
    if (const FSceneObject2DRef& background = decoration()) background->draw(renderer);
    const int stateIndex = currentState();
    if (stateIndex >= 0 && m_skin->hasImages()) {
        const FButtonSkinState& state = m_skin->state(stateIndex);
        drawImage(renderer, state);
        drawCaption(renderer, state);
    }
    if (statisticsOverlaySetting() == k_overlayOutlines) {
        renderer.drawFrame(k_outlineColour, getRect());
        renderer.drawFrame(k_hitOutlineColour, hitRect());
    }
}

void FButtonWidget::drawImage(F2DRenderer& renderer, const FButtonSkinState& state) {
    const FImageRef& image = state.m_mainImage;
    if (!image) return;
    image->ensureLoaded();
    const FRect rect = getRect();
    if (m_imageLayout == k_layoutStretch) {
        const FRect placed{rect.left + m_imageOffset.x, rect.top + m_imageOffset.y, rect.right + m_imageOffset.x,
                           rect.bottom + m_imageOffset.y};
        if (state.m_mainOffsetX != 0 || state.m_mainOffsetY != 0) {
            const FRect shadow{placed.left + state.m_mainOffsetX, placed.top + state.m_mainOffsetY,
                               placed.right + state.m_mainOffsetX, placed.bottom + state.m_mainOffsetY};
            drawImageStretched(shadow, renderer, image, k_colorOpaqueBlack);
        }
        drawImageStretched(placed, renderer, image, state.m_mainTint);
        return;
    }
    const FImage::Size size = image->getSize();
    const std::int32_t w = truncToInt(size.w * static_cast<double>(m_imageScale));
    const std::int32_t h = truncToInt(size.h * static_cast<double>(m_imageScale));
    const std::int32_t column = m_imageLayout % 3;
    const std::int32_t row = m_imageLayout / 3;
    const std::int32_t x = column == 0 ? rect.left : column == 1 ? rect.left + (rect.width() - w) / 2 : rect.right - w;
    const std::int32_t y = row == 0 ? rect.top : row == 1 ? rect.top + (rect.height() - h) / 2 : rect.bottom - h;
    drawImageStretched({x + m_imageOffset.x, y + m_imageOffset.y, x + m_imageOffset.x + w, y + m_imageOffset.y + h},
                       renderer, image, state.m_mainTint);
}

FTextWidget& FButtonWidget::captionLabel() {
    if (!m_captionLabel) m_captionLabel = makeSharedPtr<FTextWidget>();
    return *m_captionLabel;
}

// The caption lies over the button's rectangle in the button's parent's coordinates, as the
// button itself; the label lays its text out again only when something it shows changed.
void FButtonWidget::drawCaption(F2DRenderer& renderer, const FButtonSkinState& state) {
    if (!state.m_captionFont || !m_caption || m_caption->empty()) return;
    FTextWidget& label = captionLabel();
    label.setHorizontalAlignment(m_captionLineOption);
    label.setVerticalAlignment(m_captionLayoutMode);
    label.setTextOffset(m_captionOffset);
    label.setWrap(captionWraps());
    // The button's alpha scales the caption colour's.
    const std::uint32_t colour = state.captionColour();
    const std::uint32_t alpha = (colour >> 24) * static_cast<std::uint32_t>(getAlpha()) / 255u;
    label.setColor(0, (colour & 0x00FFFFFFu) | (alpha << 24));
    if (!(label.getRect() == getRect())) label.setRect(getRect());
    if (!(label.getFont() == state.m_captionFont)) label.setFont(state.m_captionFont);
    label.setText(m_caption);
    label.draw(renderer);
}
