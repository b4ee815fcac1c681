#include "Graph/FButtonSkin.h"

#include "Graph/FScreenObjectTable.h"
#include "Utilities/FInStreambuf.h"

namespace {

// A renderer colour from the red, green, blue and alpha bytes of a screen file.
std::uint32_t readTint(FInStreambuf& in) {
    const std::uint32_t red = in.readU8();
    const std::uint32_t green = in.readU8();
    const std::uint32_t blue = in.readU8();
    const std::uint32_t alpha = in.readU8();
    return alpha << 24 | red << 16 | green << 8 | blue;
}

void resolveImage(const ScreenObjectTable& table, std::int16_t id, FImageRef& image) {
    if (id == 0) return;
    const FImageRef found = findScreenAssetById<FImage>(table, id);
    if (!(found == image)) image = found;
}

}  // namespace

FButtonSkin::FButtonSkin() {
    if (auto link = debugLink()) link->assetType(this);
}

FButtonSkin::~FButtonSkin() {
    while (useCount() > 0) FButtonSkin::endUse();
    while (ownerCount() > 0) FButtonSkin::removeOwner();
}

template <class Action>
void FButtonSkin::forEachImage(Action action) const {
    for (const FButtonSkinState& state : m_states)
        for (FImage* image : state.images())
            if (image) action(*image);
}

void FButtonSkin::load() {
    for (const FButtonSkinState& state : m_states) {
        if (state.m_mainImage) state.m_mainImage->ensureLoaded();
        if (state.m_shadowImage) state.m_shadowImage->ensureLoaded();
        if (state.m_thirdImage) state.m_thirdImage->load();
    }
}

void FButtonSkin::ensureLoaded() { load(); }

void FButtonSkin::addOwner() {
    FAsset::addOwner();
    forEachImage([](FImage& image) { image.addOwner(); });
}

void FButtonSkin::removeOwner() {
    forEachImage([](FImage& image) { image.removeOwner(); });
    FAsset::removeOwner();
}

void FButtonSkin::beginUse() {
    FAsset::beginUse();
    forEachImage([](FImage& image) { image.beginUse(); });
}

void FButtonSkin::endUse() {
    forEachImage([](FImage& image) { image.endUse(); });
    FAsset::endUse();
}

void FButtonSkin::resolveReferences(const ScreenObjectTable& table) {
    for (FButtonSkinState& state : m_states) {
        resolveImage(table, state.m_mainId, state.m_mainImage);
        resolveImage(table, state.m_shadowId, state.m_shadowImage);
        resolveImage(table, state.m_thirdId, state.m_thirdImage);
        if (state.m_thirdId != 0) state.m_captionFont = findScreenAssetById<FFont>(table, state.m_thirdId);
        if (state.m_soundId != 0) state.m_sound = findScreenSoundById(table, state.m_soundId);
    }
}

void FButtonSkin::readRecordData(FInStreambuf& in) {
    m_hoverNumber = in.readS16();
    for (FButtonSkinState& state : m_states) {
        state.m_mainId = in.readS16();
        state.m_mainTint = readTint(in);
        state.m_mainOffsetX = in.readS32();
        state.m_mainOffsetY = in.readS32();
        state.m_shadowId = in.readS16();
        state.m_shadowTint = readTint(in);
        state.m_shadowOffsetX = in.readS32();
        state.m_shadowOffsetY = in.readS32();
        state.m_thirdId = in.readS16();
        state.m_thirdValue1 = in.readS32();
        state.m_soundId = in.readS32();
    }
    for (float& inset : m_insets) inset = static_cast<float>(in.readS16());
}

std::array<float, 4> FButtonSkin::computeInsetRatios() const {
    for (int index : {k_normal, k_hovered, k_pressed, k_disabled}) {
        const FImageRef& image = m_states[index].m_mainImage;
        if (!image) continue;
        const FImage::Size size = image->getSize();
        if (size.w <= 0 || size.h <= 0) return {};
        return {m_insets[0] / static_cast<float>(size.w), m_insets[1] / static_cast<float>(size.h),
                m_insets[2] / static_cast<float>(size.w), m_insets[3] / static_cast<float>(size.h)};
    }
    return {};
}

bool FButtonSkin::hasImages() const {
    for (const FButtonSkinState& state : m_states)
        if (state.m_mainImage) return true;
    return false;
}
