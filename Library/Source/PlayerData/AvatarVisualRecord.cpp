/*
 * Saves, loads and compares a figure's look, and derives its gender and number from the
 * base-avatar path. Neither derived value is stored: both are worked out from m_baseAvatar at each
 * call, so a changed or freshly read path takes effect at once.
 */
#include "PlayerData/AvatarVisualRecord.h"

#include "Utilities/FSerializer.h"

#include <utility>

AvatarVisualRecord::AvatarVisualRecord(FString name, FString baseAvatar, FString animationKit, std::int32_t hairstyle,
                                       std::int32_t eyewear, std::int32_t top, std::int32_t bottom,
                                       std::int32_t footwear)
    : m_name(std::move(name)),
      m_baseAvatar(std::move(baseAvatar)),
      m_animationKit(std::move(animationKit)),
      m_hairstyle(hairstyle),
      m_eyewear(eyewear),
      m_top(top),
      m_bottom(bottom),
      m_footwear(footwear) {}

void AvatarVisualRecord::serialize(FSerializer& serializer) {
    // Strings have one call per direction, while serializeInt takes the same call for both; a
    // value other than 1 writes.
    if (serializer.m_reading == 1) {
        serializer.readString("Name", m_name);
        serializer.readString("Base_Avatar", m_baseAvatar);
        serializer.readString("Anim_Kit", m_animationKit);
    } else {
        serializer.writeString("Name", m_name);
        serializer.writeString("Base_Avatar", m_baseAvatar);
        serializer.writeString("Anim_Kit", m_animationKit);
    }
    serializeInt(serializer, "Id_Hairstyle", m_hairstyle);
    serializeInt(serializer, "Id_Eyewear", m_eyewear);
    serializeInt(serializer, "Id_Top", m_top);
    serializeInt(serializer, "Id_Bottom", m_bottom);
    serializeInt(serializer, "Id_Footwear", m_footwear);
}

bool AvatarVisualRecord::isMale() const {
    return m_baseAvatar.find(u"chm_") != FString::npos || m_baseAvatar.find(u"ChM_") != FString::npos;
}

std::int32_t AvatarVisualRecord::baseAvatarNumber() const {
    // Keeps size() - 8 from wrapping round; the default "NULL" has four characters and gives 0.
    if (m_baseAvatar.size() < 8) return 0;
    // For "chm_0002.xml", twelve characters long, this takes four from index 4: "0002", which
    // reads as 2.
    const std::u16string_view digits = std::u16string_view(m_baseAvatar).substr(m_baseAvatar.size() - 8, 4);
    std::size_t i = 0;
    while (i < digits.size() && (digits[i] == u' ' || (digits[i] >= u'\t' && digits[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == u'+' || digits[i] == u'-')) negative = digits[i++] == u'-';
    std::int32_t value = 0;
    // Stops at the first character that is no digit, so "12a4" gives 12 and "-07x" gives -7; four
    // characters at most cannot overflow.
    for (; i < digits.size() && digits[i] >= u'0' && digits[i] <= u'9'; ++i) value = value * 10 + (digits[i] - u'0');
    return negative ? -value : value;
}

bool AvatarVisualRecord::equals(const AvatarVisualRecord& other) const {
    return m_name == other.m_name && m_baseAvatar == other.m_baseAvatar && m_animationKit == other.m_animationKit &&
           m_hairstyle == other.m_hairstyle && m_eyewear == other.m_eyewear && m_top == other.m_top &&
           m_bottom == other.m_bottom && m_footwear == other.m_footwear;
}
