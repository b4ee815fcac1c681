// The avatar's web methods (creating, updating and reading it, its items, random looks) and the
// look tokens they send.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>

// The look of one slot: the id, "@", the palette ids separated by "#", then ";". The plain forms
// write every palette id; the skipping forms leave out -1 palette ids. Items (and, in the
// skipping form, attributes) of id 0 or below give nothing.
FString encodeItemToken(const FKWItem& item);
FString encodeAttributeToken(const FKWAttribute& attribute);
FString encodeItemTokenSkipUnset(const FKWItem& item);
FString encodeAttributeTokenSkipUnset(const FKWAttribute& attribute);
// A purchase's palette ids: "3#9;"; none gives the empty text.
FString encodePaletteIds(const std::list<std::int32_t>& ids);

class DimAvatarsCreateRequest : public WorldAnswerRequest<std::int32_t> {
public:
    DimAvatarsCreateRequest(WorldOperation* owner, FKWAvatar& avatar, std::int32_t idGame);
};

class DimAvatarsUpdateRequest : public WorldWebRequest {
public:
    DimAvatarsUpdateRequest(WorldOperation* owner, FKWAvatar& avatar);
};

class DimAvatarsGetAvatarRequest : public WorldTargetRequest<FKWAvatar> {
public:
    DimAvatarsGetAvatarRequest(WorldOperation* owner, std::int32_t idAvatar, FKWAvatar& target);
    void parseAnswer(FSerializer& reader) override;
};

// The avatar's items; entries without an item (id 0 or below) are dropped from the answer.
class DimAvatarsGetItemInventoryRequest : public WorldTargetRequest<std::list<FKWItem>> {
public:
    DimAvatarsGetItemInventoryRequest(WorldOperation* owner, std::int32_t idAvatar, std::list<FKWItem>& target);
    void parseAnswer(FSerializer& reader) override;
};

class DimItemsGetRandomItemsForAvatarRequest : public WorldWebRequest {
public:
    DimItemsGetRandomItemsForAvatarRequest(WorldOperation* owner, std::int32_t idSex, std::int32_t qty);
    void parseAnswer(FSerializer& reader) override;
    std::list<FKWAvatar> m_avatars;

private:
    std::int32_t m_idSex;
};
