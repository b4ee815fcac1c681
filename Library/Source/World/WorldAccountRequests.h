// The requests of the player's side of the online world: the account and the session, the
// avatar and its wish list, purchases, friends and account searches, the inbox, milestones and
// game descriptions (web methods), and the local reads of the milestone tables that the template
// database fills. Every web method sends the session id first, except the login.
#pragma once

#include "World/FKavroWorldGlobals.h"
#include "World/WorldRequest.h"

#include <list>
#include <vector>

// Account and session

class DimAccountsCreateRequest : public WorldWebRequest {
public:
    DimAccountsCreateRequest(WorldOperation* owner, const FKWAccount& account);
    void parseAnswer(FSerializer& reader) override;
    FKWAccount m_account;  // the answer's ids land here
};

class DimAccountsUpdateRequest : public WorldWebRequest {
public:
    DimAccountsUpdateRequest(WorldOperation* owner, const FKWAccount& account, const FString& currentPassword);
};

class DimAccountsGetMyInfosRequest : public WorldWebRequest {
public:
    DimAccountsGetMyInfosRequest(WorldOperation* owner, FKWAccount& target);
    void parseAnswer(FSerializer& reader) override;

private:
    FKWAccount& m_target;
};

// Another user's public fields; the target's id_account holds that user's id.
class DimAccountsGetInfosForUserRequest : public WorldWebRequest {
public:
    DimAccountsGetInfosForUserRequest(WorldOperation* owner, FKWAccount& target, std::int32_t idUser);
    void parseAnswer(FSerializer& reader) override;

private:
    FKWAccount& m_target;
};

class DimAccountsGetCreditsLeftRequest : public WorldAnswerRequest<std::int32_t> {
public:
    explicit DimAccountsGetCreditsLeftRequest(WorldOperation* owner);
};

class DimLoginLoginRequest : public WorldWebRequest {
public:
    // `version`: the game's version text (blanks are sent as "_").
    DimLoginLoginRequest(WorldOperation* owner, const FString& login, const FString& password, const FString& version,
                         std::int32_t idGame);
    void parseAnswer(FSerializer& reader) override;
    FString m_sessionId;
    std::int32_t m_idUser = -1;
    FString m_firstExtra, m_secondExtra;  // no answer fills them
};

class DimLoginLogoutRequest : public WorldWebRequest {
public:
    explicit DimLoginLogoutRequest(WorldOperation* owner);
};

// Friends and searches

class DimFriendshipGetListRequest : public WorldWebRequest {
public:
    DimFriendshipGetListRequest(WorldOperation* owner, std::int32_t idUserTarget, std::int32_t index,
                                std::int32_t perPage);
    void parseAnswer(FSerializer& reader) override;
    std::vector<FKWFriend> m_users;
    std::int32_t m_totalCount = 0;
};

// dim_accounts_search, or dim_accounts_search_peopleYouMayKnow with the second constructor.
class DimAccountsSearchRequest : public WorldWebRequest {
public:
    DimAccountsSearchRequest(WorldOperation* owner, const FString& text, std::int32_t method, std::int32_t index,
                             std::int32_t perPage);
    DimAccountsSearchRequest(WorldOperation* owner, std::int32_t index, std::int32_t perPage);
    void parseAnswer(FSerializer& reader) override;
    std::vector<FKWFriend> m_users;
    std::int32_t m_totalCount = 0;
};

class DimFriendshipRequestRequest : public WorldWebRequest {
public:
    DimFriendshipRequestRequest(WorldOperation* owner, std::int32_t idUserTarget);
};

class DimFriendshipCountRequest : public WorldAnswerRequest<std::int32_t> {
public:
    DimFriendshipCountRequest(WorldOperation* owner, std::int32_t idUserTarget);
};

// The answer to an invitation: confirm or cancel.
class DimFriendshipAnswerRequest : public WorldAnswerRequest<std::int32_t> {
protected:
    DimFriendshipAnswerRequest(const char16_t* script, WorldOperation* owner, std::int32_t idUserFrom);
};

class DimFriendshipConfirmRequest : public DimFriendshipAnswerRequest {
public:
    DimFriendshipConfirmRequest(WorldOperation* owner, std::int32_t idUserFrom);
};

class DimFriendshipCancelRequest : public DimFriendshipAnswerRequest {
public:
    DimFriendshipCancelRequest(WorldOperation* owner, std::int32_t idUserFrom);
};

// Inbox

class DimInboxGetListIDRequest : public WorldWebRequest {
public:
    DimInboxGetListIDRequest(WorldOperation* owner, bool unreadOnly, std::int32_t index, std::int32_t perPage);
    void parseAnswer(FSerializer& reader) override;
    std::list<FKWInboxEntry> m_entries;
    std::int32_t m_totalCount = 0;
};

class DimInboxCountRequest : public WorldAnswerRequest<std::int32_t> {
public:
    explicit DimInboxCountRequest(WorldOperation* owner);
};

class DimInboxGetStaticInfosRequest : public WorldAnswerRequest<FKWInboxMessage> {
public:
    DimInboxGetStaticInfosRequest(WorldOperation* owner, std::int32_t idMessage);
};

class DimInboxGetTemplateRequest : public WorldAnswerRequest<FKWInboxTemplate> {
public:
    DimInboxGetTemplateRequest(WorldOperation* owner, std::int32_t idMessageType);
};

class DimInboxSetReadRequest : public WorldWebRequest {
public:
    DimInboxSetReadRequest(WorldOperation* owner, std::int32_t idMessage);
};

// Avatars, wish lists and purchases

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

class DimAvatarsGetAvatarRequest : public WorldWebRequest {
public:
    DimAvatarsGetAvatarRequest(WorldOperation* owner, std::int32_t idAvatar, FKWAvatar& target);
    void parseAnswer(FSerializer& reader) override;

private:
    FKWAvatar& m_target;
};

// The avatar's items; entries without an item (id 0 or below) are dropped from the answer.
class DimAvatarsGetItemInventoryRequest : public WorldWebRequest {
public:
    DimAvatarsGetItemInventoryRequest(WorldOperation* owner, std::int32_t idAvatar, std::list<FKWItem>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWItem>& m_target;
};

class RelAvatarItemGetWishListRequest : public WorldWebRequest {
public:
    RelAvatarItemGetWishListRequest(WorldOperation* owner, std::int32_t idAvatar, std::list<FKWItem>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWItem>& m_target;
};

class RelAvatarItemAddToWishListRequest : public WorldWebRequest {
public:
    RelAvatarItemAddToWishListRequest(WorldOperation* owner, std::int32_t idAvatar, std::int32_t idItem);
};

class RelAvatarItemRemoveFromWishListRequest : public WorldWebRequest {
public:
    RelAvatarItemRemoveFromWishListRequest(WorldOperation* owner, std::int32_t idAvatar, std::int32_t idItem);
};

class DimItemsGetRandomItemsForAvatarRequest : public WorldWebRequest {
public:
    DimItemsGetRandomItemsForAvatarRequest(WorldOperation* owner, std::int32_t idSex, std::int32_t qty);
    void parseAnswer(FSerializer& reader) override;
    std::list<FKWAvatar> m_avatars;

private:
    std::int32_t m_idSex;
};

class DimItemsBuyItemRequest : public WorldWebRequest {
public:
    DimItemsBuyItemRequest(WorldOperation* owner, const FKWItem& item, std::int32_t idAvatar, std::int32_t qty,
                           std::int32_t idMessageTemplate, const std::list<std::int32_t>& paletteIds);
};

// Milestones and games

class DimMilestoneGetPointsTotalRequest : public WorldAnswerRequest<FKWScore> {
public:
    DimMilestoneGetPointsTotalRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idUserTarget);
};

class DimMilestoneGetGroupStringRequest : public WorldAnswerRequest<FKWMilestoneGroup> {
public:
    DimMilestoneGetGroupStringRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idUserTarget);
};

class DimMilestonesGetCountRequest : public WorldAnswerRequest<std::int32_t> {
public:
    DimMilestonesGetCountRequest(WorldOperation* owner, std::int32_t idUserTarget, std::int32_t idGame);
};

class DimMilestoneGetSummaryStaticInfoRequest : public WorldAnswerRequest<FKWMilestoneCategory> {
public:
    DimMilestoneGetSummaryStaticInfoRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory);
};

class DimMilestoneGetSummaryDynamicInfoRequest : public WorldAnswerRequest<FKWMilestoneCount> {
public:
    DimMilestoneGetSummaryDynamicInfoRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory,
                                             std::int32_t idUserTarget);
};

class DimMilestonesGetAllStaticInfoRequest : public WorldAnswerRequest<FKWMilestone> {
public:
    DimMilestonesGetAllStaticInfoRequest(WorldOperation* owner, std::int32_t idMilestone);
};

class DimMilestonesGetAllDynamicInfoRequest : public WorldAnswerRequest<FKWMilestoneStatus> {
public:
    DimMilestonesGetAllDynamicInfoRequest(WorldOperation* owner, std::int32_t idMilestone, std::int32_t idUserTarget);
};

class DimMilestonesClaimCreditsRequest : public WorldAnswerRequest<std::int32_t> {
public:
    DimMilestonesClaimCreditsRequest(WorldOperation* owner, std::int32_t idMilestone);
};

class DimMilestoneGetInterGamesSummaryIDRequest : public WorldWebRequest {
public:
    DimMilestoneGetInterGamesSummaryIDRequest(WorldOperation* owner, std::int32_t idUserTarget);
    void parseAnswer(FSerializer& reader) override;
    std::vector<FKWGame> m_games;
};

class DimGamesGetStaticInfosRequest : public WorldAnswerRequest<FKWGameInfo> {
public:
    DimGamesGetStaticInfosRequest(WorldOperation* owner, std::int32_t idGame);
};

// The local milestone tables

// Per category of the game (at most 10): the category, its description, its milestone count and
// the game (rows required).
class MilestoneCategorySummaryQuery : public WorldDbQuery {
public:
    struct Row {
        FKWMilestoneCategoryRef category;
        std::int32_t description = -1, milestoneCount = 0, id_game = -1;
    };
    MilestoneCategorySummaryQuery(WorldOperation* owner, std::int32_t idGame);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::vector<Row> m_rows;
};

// The user's milestones of a category and game in the counted states (2 and 3).
class MilestoneCountQuery : public WorldDbQuery {
public:
    MilestoneCountQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory, std::int32_t idUser);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::int32_t m_idGame, m_idCategory;
    std::int32_t m_count = 0;
};

// A milestone with a user's state in it.
struct MilestoneStateEntry {
    std::int32_t id_milestone = -1;
    FString firstText, secondText;
    std::int32_t values[4] = {-1, -1, -1, -1};
    FString thirdText;
    std::list<std::int32_t> list;
    std::int32_t id_user = -1;
    std::int32_t state = -1;
};

// One page of a category's milestones with the user's state.
class MilestoneStatusQuery : public WorldDbQuery {
public:
    MilestoneStatusQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory, std::int32_t pageIndex,
                         std::int32_t pageSize, std::int32_t idUser, std::list<MilestoneStateEntry>& target);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    std::int32_t m_idUser;
    std::list<MilestoneStateEntry>& m_target;
};
