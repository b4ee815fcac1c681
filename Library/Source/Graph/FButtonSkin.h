// FButtonSkin: the button skin asset (screen-file record kind 6): the pictures, tints and offsets
// of a button's four visual states (0 normal, 1 pressed, 2 hovered, 3 disabled), the sound each
// state plays and the four insets of its frame. A state's third id may name a font instead of an
// image: the font of the button's caption in that state, drawn in the colour of its first third
// value (ARGB; 0 draws white). A state without a caption font draws no caption (its picture
// carries any lettering). The state's second third value is the id of its sound (0 = none): the
// sound a button plays when it enters the state. The skin forwards its ownership and use counts
// to its images, so that they are loaded while the skin is used (a sound is loaded by the voice
// that plays it). Its record names the images and sounds by id; resolveReferences looks them up
// in the screen module's table once the whole file has been read.
//
// Threads: as every asset.
#pragma once

#include "Graph/FFont.h"
#include "Images/FAsset.h"
#include "Images/FImage.h"
#include "Utilities/FSharedPtr.h"

#include <array>
#include <cstdint>

class FSoundAsset;

// One visual state. Tints are renderer colours (bytes blue, green, red, alpha in memory order).
struct FButtonSkinState {
    FImageRef m_mainImage;
    std::uint32_t m_mainTint = 0xFF000000u;
    std::int32_t m_mainOffsetX = 0;
    std::int32_t m_mainOffsetY = 0;
    FImageRef m_shadowImage;
    std::uint32_t m_shadowTint = 0xFF000000u;
    std::int32_t m_shadowOffsetX = 0;
    std::int32_t m_shadowOffsetY = 0;
    FImageRef m_thirdImage;
    std::int32_t m_thirdValue1 = 0;
    // The id of the state's sound (the record's second third value; 0 = none).
    std::int32_t m_soundId = 0;
    // The caption's font when the third id names a font (empty otherwise).
    FFontRef m_captionFont;
    // The ids of the three images as the screen file names them (0 = none).
    std::int16_t m_mainId = 0;
    std::int16_t m_shadowId = 0;
    std::int16_t m_thirdId = 0;
    // The interface sound a button plays when it enters the state: the sound of m_soundId once
    // resolved (empty when the id names no sound).
    FSharedPtr<FSoundAsset> m_sound;

    // The caption colour (ARGB) of the state.
    std::uint32_t captionColour() const {
        return m_thirdValue1 != 0 ? static_cast<std::uint32_t>(m_thirdValue1) : 0xFFFFFFFFu;
    }
    // The images the state holds, in the order main, shadow, third (empty handles included).
    std::array<FImage*, 3> images() const { return {m_mainImage.get(), m_shadowImage.get(), m_thirdImage.get()}; }
};

class FButtonSkin : public FAsset {
public:
    enum State : int { k_normal = 0, k_pressed = 1, k_hovered = 2, k_disabled = 3, k_stateCount = 4 };

    FButtonSkin();
    // Ends the outstanding uses and ownerships of the images before releasing them.
    ~FButtonSkin() override;

    // Loads the main and shadow images of every state and the third image.
    void load() override;
    void ensureLoaded() override;
    void addOwner() override;
    void removeOwner() override;
    void beginUse() override;
    void endUse() override;
    // Each non-zero image id becomes the image of that id in the table, each non-zero sound id
    // the sound of that id.
    void resolveReferences(const ScreenObjectTable& table) override;
    // The skin's part of its screen-file record: a skipped value, the four states, the insets.
    void readRecordData(FInStreambuf& in) override;

    // The insets relative to the reference image's size (the main image of state 0, else 2, 1, 3):
    // left / w, top / h, right / w, bottom / h; zeros without an image.
    std::array<float, 4> computeInsetRatios() const;
    // Whether any state has a main image.
    bool hasImages() const;

    FButtonSkinState& state(int index) { return m_states[index]; }
    const FButtonSkinState& state(int index) const { return m_states[index]; }

    // Frame insets: left, top, right, bottom.
    std::array<float, 4> m_insets{};
    // Handed to the input service with the device when a button with this skin becomes hovered
    // (only when above 0); the record's leading value.
    std::int32_t m_hoverNumber = 0;

private:
    // Calls `action` on every image that a state holds.
    template <class Action>
    void forEachImage(Action action) const;

    std::array<FButtonSkinState, k_stateCount> m_states;
};

using FButtonSkinRef = FSharedPtr<FButtonSkin>;
