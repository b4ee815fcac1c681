// AvatarVisualRecord: how a figure looks: its name, the base-avatar file that gives its body and
// option lists, the animation kit it plays and the chosen option of each of five clothing and
// hair categories. Profiles, show histories, contestants, opponents and guests each carry one.
// A plain value: copies are deep; any thread that owns the record.
#pragma once

#include "Utilities/FString.h"

#include <cstdint>

class FSerializer;

class AvatarVisualRecord {
public:
    AvatarVisualRecord() = default;
    AvatarVisualRecord(FString name, FString baseAvatar, FString animationKit, std::int32_t hairstyle,
                       std::int32_t eyewear, std::int32_t top, std::int32_t bottom, std::int32_t footwear);
    AvatarVisualRecord(const AvatarVisualRecord&) = default;
    AvatarVisualRecord& operator=(const AvatarVisualRecord&) = default;
    virtual ~AvatarVisualRecord() = default;

    // Reads or writes the eight elements "Name", "Base_Avatar", "Anim_Kit", "Id_Hairstyle",
    // "Id_Eyewear", "Id_Top", "Id_Bottom", "Id_Footwear" in the serializer's direction.
    virtual void serialize(FSerializer& serializer);

    // True when the base-avatar path holds "chm_" or "ChM_".
    bool isMale() const;
    // The four characters before the path's last four read as a decimal number ("...0002.xml"
    // gives 2); 0 when they hold no number or the path is shorter than eight characters.
    std::int32_t baseAvatarNumber() const;
    bool equals(const AvatarVisualRecord& other) const;

    FString m_name = u"NULL";
    FString m_baseAvatar = u"NULL";
    FString m_animationKit = u"NULL";
    std::int32_t m_hairstyle = 0;
    std::int32_t m_eyewear = 0;
    std::int32_t m_top = 0;
    std::int32_t m_bottom = 0;
    std::int32_t m_footwear = 0;
};
