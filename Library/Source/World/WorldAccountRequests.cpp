/*
 * Turns calls of the online world into requests: a constructor names the web script and adds its
 * parameters, and parseAnswer later copies the answer's elements into the request or the caller's
 * record. parseAnswer runs only after the service has answered error 0, so until then the results
 * hold what they were given at the start. Avatars, items and palettes travel as compact text,
 * built by the token helpers and the encode functions. The last part asks the local milestone
 * tables instead: each query adds one SELECT in its constructor and reads the rows in onRows, with
 * status 11 when there are none.
 */
#include "World/WorldAccountRequests.h"

#include "Utilities/FSerializer.h"
#include "World/WorldResultSet.h"

namespace {

// The masks the answer readers set: they live as long as any serializer may name them.
std::int32_t k_avatarOfGetAvatar = 0x2E;
std::int32_t k_avatarOfRandomItems = 0x1C;
std::int32_t k_inventoryItem = 0x7005;
std::int32_t k_wishListItem = 0x5;
std::int32_t k_paletteIdOnly = 0x1;

// For an integer std::to_string yields only digits and a minus sign, so the ASCII conversion loses
// nothing.
FString decimal(std::int32_t value) { return FString::fromAscii(std::to_string(value)); }

// The id, "@", the palette ids and ";"; with `skipUnset`, -1 palette ids are left out (a "#"
// follows every written id that has another entry after it).
FString token(std::int32_t id, const std::list<FKWPalette>& palettes, bool skipUnset) {
    // Id 12 with palettes 3, -1 and 5 gives "12@3#-1#5;", or "12@3#5;" with skipUnset. An empty
    // palette list gives "12@;".
    FString text = decimal(id) + u"@";
    for (auto palette = palettes.begin(); palette != palettes.end(); ++palette) {
        if (skipUnset && palette->id_palette == -1) continue;
        text += decimal(palette->id_palette);
        // The test asks whether the list has another entry, not whether one will be written:
        // palettes 3 and -1 with skipUnset give "12@3#;".
        if (std::next(palette) != palettes.end()) text += u"#";
    }
    return text + u";";
}

// Joins the tokens of categories 1 to 7 in that order. The category number is not written, and a
// category whose encoder returns an empty text leaves no gap: item 12 with palette 3 in category 1
// and item 40 without palettes in category 5, the others being empty, give "12@3;40@;".
FString itemTokens(FKWAvatar& avatar, FString (*encode)(const FKWItem&)) {
    FString text;
    for (std::int32_t category = 1; category <= 7; ++category) text += encode(avatar.getItem(category));
    return text;
}

// Works like itemTokens, for the attribute types 1 to 3. The encoder passed in decides whether an
// attribute without an id still gets a token.
FString attributeTokens(FKWAvatar& avatar, FString (*encode)(const FKWAttribute&)) {
    FString text;
    for (std::int32_t type = 1; type <= 3; ++type) text += encode(avatar.getAttribute(type));
    return text;
}

}  // namespace

// Account and session

DimAccountsCreateRequest::DimAccountsCreateRequest(WorldOperation* owner, const FKWAccount& account)
    : WorldWebRequest(u"dim_accounts_create", owner, k_get, true), m_account(account) {
    addParameter(u"address", account.address);
    addParameter(u"birth_date", account.birth_date);
    addParameter(u"city", account.city);
    addParameter(u"country", account.country);
    addParameter(u"email", account.email);
    addParameter(u"first_name", account.first_name);
    addParameter(u"id_language", account.id_language);
    addParameter(u"id_location", account.id_location);
    addParameter(u"last_name", account.last_name);
    addParameter(u"login", account.login);
    addParameter(u"nick_name", account.nick_name);
    addParameter(u"password", account.password);
    // The key is "sex" here, while the answers read by the two account information requests below
    // name the same field "id_sex".
    addParameter(u"sex", account.id_sex);
}

// The account given to the constructor is const, so the new ids are stored in the request's own
// m_account and have to be fetched from there.
void DimAccountsCreateRequest::parseAnswer(FSerializer& reader) {
    serializeWorldField(reader, "id_user", m_account.id_user);
    serializeWorldField(reader, "id_account", m_account.id_account);
}

// Sends only part of the record: a changed birth date, e-mail, login, sex or language does not
// reach the service through this request.
DimAccountsUpdateRequest::DimAccountsUpdateRequest(WorldOperation* owner, const FKWAccount& account,
                                                   const FString& currentPassword)
    : WorldWebRequest(u"dim_accounts_update", owner, k_get, true) {
    addParameter(u"address", account.address);
    addParameter(u"city", account.city);
    addParameter(u"country", account.country);
    addParameter(u"first_name", account.first_name);
    addParameter(u"id_location", account.id_location);
    addParameter(u"last_name", account.last_name);
    addParameter(u"nick_name", account.nick_name);
    addParameter(u"oldPassword", currentPassword);
    // The record's password must be the one the account is to have afterwards. It goes out with
    // every update, so a record whose password field is empty sends an empty new password.
    addParameter(u"newPassword", account.password);
}

DimAccountsGetMyInfosRequest::DimAccountsGetMyInfosRequest(WorldOperation* owner, FKWAccount& target)
    : WorldWebRequest(u"dim_accounts_getMyInfos", owner, k_get, true), m_target(target) {}

// Login and password are not among the elements, so the record keeps what it held for them. The
// fields are filled one by one; after a fault (status 4) those already read stay changed.
void DimAccountsGetMyInfosRequest::parseAnswer(FSerializer& reader) {
    serializeWorldField(reader, "id_account", m_target.id_account);
    serializeWorldField(reader, "id_user", m_target.id_user);
    serializeWorldField(reader, "id_avatar", m_target.id_avatar);
    serializeWorldField(reader, "nick_name", m_target.nick_name);
    serializeWorldField(reader, "first_name", m_target.first_name);
    serializeWorldField(reader, "last_name", m_target.last_name);
    serializeWorldField(reader, "id_sex", m_target.id_sex);
    serializeWorldField(reader, "birth_date", m_target.birth_date);
    serializeWorldField(reader, "country", m_target.country);
    serializeWorldField(reader, "id_location", m_target.id_location);
    serializeWorldField(reader, "city", m_target.city);
    serializeWorldField(reader, "address", m_target.address);
    serializeWorldField(reader, "id_language", m_target.id_language);
    serializeWorldField(reader, "email", m_target.email);
}

DimAccountsGetInfosForUserRequest::DimAccountsGetInfosForUserRequest(WorldOperation* owner, FKWAccount& target,
                                                                     std::int32_t idUser)
    : WorldWebRequest(u"dim_accounts_getInfosForUser", owner, k_get, true), m_target(target) {
    // parseAnswer reads no user or account id, so this line alone ties the record to the user
    // asked for. It takes effect when the request is made, even if the request fails later.
    m_target.id_account = idUser;
    addParameter(u"id_user_target", idUser);
}

// Reads fewer fields than DimAccountsGetMyInfosRequest: first and last name, birth date, city,
// address and e-mail stay as the caller's record had them.
void DimAccountsGetInfosForUserRequest::parseAnswer(FSerializer& reader) {
    serializeWorldField(reader, "id_avatar", m_target.id_avatar);
    serializeWorldField(reader, "nick_name", m_target.nick_name);
    serializeWorldField(reader, "id_sex", m_target.id_sex);
    serializeWorldField(reader, "country", m_target.country);
    serializeWorldField(reader, "id_location", m_target.id_location);
    serializeWorldField(reader, "id_language", m_target.id_language);
}

// The template base does the reading: it looks for the element named here and stores it in
// m_answer, which keeps its initial value when the service reports an error.
DimAccountsGetCreditsLeftRequest::DimAccountsGetCreditsLeftRequest(WorldOperation* owner)
    : WorldAnswerRequest(u"dim_accounts_getCreditsLeft", owner, "amount") {}

// Built without a session, since the session id is what this call obtains; the other web requests
// here all ask for one to be sent.
DimLoginLoginRequest::DimLoginLoginRequest(WorldOperation* owner, const FString& login, const FString& password,
                                           const FString& version, std::int32_t idGame)
    : WorldWebRequest(u"dim_login_login", owner, k_get, false) {
    // The replacement needs a copy, as the caller's text is const: "1.2 beta" goes out as
    // "1.2_beta". Other white space is left as it is.
    FString sentVersion = version;
    for (char16_t& c : sentVersion)
        if (c == u' ') c = u'_';
    addParameter(u"login", login);
    addParameter(u"password", password);
    addParameter(u"version", sentVersion);
    addParameter(u"id_game", idGame);
}

// The session id stays in this request; nothing here passes it on to later requests, so that is
// left to whoever is notified of the login's end.
void DimLoginLoginRequest::parseAnswer(FSerializer& reader) {
    serializeWorldField(reader, "sessionID", m_sessionId);
    serializeWorldField(reader, "id_user", m_idUser);
}

DimLoginLogoutRequest::DimLoginLogoutRequest(WorldOperation* owner)
    : WorldWebRequest(u"dim_login_logout", owner, k_get, true) {}

// Friends and searches

DimFriendshipGetListRequest::DimFriendshipGetListRequest(WorldOperation* owner, std::int32_t idUserTarget,
                                                         std::int32_t index, std::int32_t perPage)
    : WorldWebRequest(u"dim_friendship_getList", owner, k_get, true) {
    addParameter(u"id_user_target", idUserTarget);
    addParameter(u"friend_index", index);
    addParameter(u"friend_perpage", perPage);
}

// m_totalCount is the number the service states, not the length of m_users; the two may differ,
// since the list is asked for in pages.
void DimFriendshipGetListRequest::parseAnswer(FSerializer& reader) {
    serializeFriendList(reader, "list_id_user", m_users);
    serializeWorldField(reader, "total_count", m_totalCount);
}

DimAccountsSearchRequest::DimAccountsSearchRequest(WorldOperation* owner, const FString& text, std::int32_t method,
                                                   std::int32_t index, std::int32_t perPage)
    : WorldWebRequest(u"dim_accounts_search", owner, k_get, true) {
    addParameter(u"searchStr", text);
    addParameter(u"method", method);
    // The paging keys are "friendIndex" and "friendPerpage" here, but "friend_index" and
    // "friend_perpage" in DimFriendshipGetListRequest. They are not interchangeable in the code:
    // each script is sent its own spelling.
    addParameter(u"friendIndex", index);
    addParameter(u"friendPerpage", perPage);
}

// This form searches without a text: it calls another script and sends only the paging values.
// Both forms expect the same answer elements and so share parseAnswer.
DimAccountsSearchRequest::DimAccountsSearchRequest(WorldOperation* owner, std::int32_t index, std::int32_t perPage)
    : WorldWebRequest(u"dim_accounts_search_peopleYouMayKnow", owner, k_get, true) {
    addParameter(u"friendIndex", index);
    addParameter(u"friendPerpage", perPage);
}

void DimAccountsSearchRequest::parseAnswer(FSerializer& reader) {
    serializeFriendList(reader, "list_friends", m_users);
    serializeWorldField(reader, "total_count", m_totalCount);
}

DimFriendshipRequestRequest::DimFriendshipRequestRequest(WorldOperation* owner, std::int32_t idUserTarget)
    : WorldWebRequest(u"dim_friendship_request", owner, k_get, true) {
    addParameter(u"id_user_target", idUserTarget);
}

DimFriendshipCountRequest::DimFriendshipCountRequest(WorldOperation* owner, std::int32_t idUserTarget)
    : WorldAnswerRequest(u"dim_friendship_count", owner, "count") {
    addParameter(u"id_user_target", idUserTarget);
}

// Shared by confirm and cancel, which differ only in their script. "result" is a value beside the
// status and is read only when the status is 0, so m_answer means something only after succeeded()
// is true.
DimFriendshipAnswerRequest::DimFriendshipAnswerRequest(const char16_t* script, WorldOperation* owner,
                                                       std::int32_t idUserFrom)
    : WorldAnswerRequest(script, owner, "result") {
    addParameter(u"id_user_from", idUserFrom);
}

DimFriendshipConfirmRequest::DimFriendshipConfirmRequest(WorldOperation* owner, std::int32_t idUserFrom)
    : DimFriendshipAnswerRequest(u"dim_friendship_confirm", owner, idUserFrom) {}

DimFriendshipCancelRequest::DimFriendshipCancelRequest(WorldOperation* owner, std::int32_t idUserFrom)
    : DimFriendshipAnswerRequest(u"dim_friendship_cancel", owner, idUserFrom) {}

// Inbox

DimInboxGetListIDRequest::DimInboxGetListIDRequest(WorldOperation* owner, bool unreadOnly, std::int32_t index,
                                                   std::int32_t perPage)
    : WorldWebRequest(u"dim_inbox_getListID", owner, k_get, true) {
    addParameter(u"unread", unreadOnly ? 1 : 0);
    addParameter(u"index", index);
    addParameter(u"perpage", perPage);
}

// The entries are stored before the total is read, so an answer without "total_count" ends in
// status 4 with m_entries already filled.
void DimInboxGetListIDRequest::parseAnswer(FSerializer& reader) {
    serializeInboxEntryList(reader, m_entries);
    serializeWorldField(reader, "total_count", m_totalCount);
}

DimInboxCountRequest::DimInboxCountRequest(WorldOperation* owner)
    : WorldAnswerRequest(u"dim_inbox_count", owner, "count") {}

DimInboxGetStaticInfosRequest::DimInboxGetStaticInfosRequest(WorldOperation* owner, std::int32_t idMessage)
    : WorldAnswerRequest(u"dim_inbox_getStaticInfos", owner, "message") {
    // The id is put into the record before the request is sent, so m_answer tells which message it
    // belongs to even when the service reports an error.
    m_answer.id_inbox_message = idMessage;
    addParameter(u"id_inbox_message", idMessage);
}

DimInboxGetTemplateRequest::DimInboxGetTemplateRequest(WorldOperation* owner, std::int32_t idMessageType)
    : WorldAnswerRequest(u"dim_inbox_getTemplate", owner, "template") {
    // As with the message above, the template's id is known from the start; the answer's section
    // is then read into the same record.
    m_answer.id = idMessageType;
    addParameter(u"id_message_type", idMessageType);
}

DimInboxSetReadRequest::DimInboxSetReadRequest(WorldOperation* owner, std::int32_t idMessage)
    : WorldWebRequest(u"dim_inbox_setRead", owner, k_get, true) {
    addParameter(u"id_inbox_message", idMessage);
}

// Avatars, wish lists and purchases

FString encodeItemToken(const FKWItem& item) {
    // An item id of 0 or less gives no token at all. Palettes of -1 are written out: item 12 with
    // palettes 3 and -1 gives "12@3#-1;".
    return item.id_item <= 0 ? FString() : token(item.id_item, item.list_id_palettes, false);
}

// The id is not tested here: an attribute with id -1 and no palettes still gives "-1@;". An
// avatar's creation therefore always sends three attribute tokens.
FString encodeAttributeToken(const FKWAttribute& attribute) {
    return token(attribute.id_attribute, attribute.list_id_palettes, false);
}

// Leaves out palettes of -1 but keeps the item itself: item 12 with nothing but -1 palettes gives
// "12@;".
FString encodeItemTokenSkipUnset(const FKWItem& item) {
    return item.id_item <= 0 ? FString() : token(item.id_item, item.list_id_palettes, true);
}

// Unlike encodeAttributeToken it gives nothing for an id of 0 or less, so an update sends tokens
// only for attributes that have an id.
FString encodeAttributeTokenSkipUnset(const FKWAttribute& attribute) {
    return attribute.id_attribute <= 0 ? FString() : token(attribute.id_attribute, attribute.list_id_palettes, true);
}

FString encodePaletteIds(const std::list<std::int32_t>& ids) {
    // An empty list gives an empty text, not a lone ";".
    if (ids.empty()) return {};
    FString text;
    for (auto id = ids.begin(); id != ids.end(); ++id) {
        // The separator goes before each id but the first, so none is left at the end: 3 and 5
        // give "3#5;". An id of -1 is written like the others.
        if (id != ids.begin()) text += u"#";
        text += decimal(*id);
    }
    return text + u";";
}

// m_answer starts at -1, so a creation that the service refuses leaves no value that could pass
// for a new avatar's id.
DimAvatarsCreateRequest::DimAvatarsCreateRequest(WorldOperation* owner, FKWAvatar& avatar, std::int32_t idGame)
    : WorldAnswerRequest(u"dim_avatars_create", owner, "id_avatar", -1) {
    addParameter(u"id_attitude", avatar.id_attitude);
    addParameter(u"id_game", idGame);
    addParameter(u"id_silhouette", avatar.silhouette.id_silhouette);
    // The encoders used for a creation write unset palettes as -1; those of
    // DimAvatarsUpdateRequest leave them out. Exchanging them changes what the service receives.
    addParameter(u"list_attribs", attributeTokens(avatar, encodeAttributeToken));
    addParameter(u"list_id_items", itemTokens(avatar, encodeItemToken));
}

DimAvatarsUpdateRequest::DimAvatarsUpdateRequest(WorldOperation* owner, FKWAvatar& avatar)
    : WorldWebRequest(u"dim_avatars_update", owner, k_get, true) {
    addParameter(u"id_attitude", avatar.id_attitude);
    addParameter(u"id_silhouette", avatar.silhouette.id_silhouette);
    addParameter(u"list_attribs", attributeTokens(avatar, encodeAttributeTokenSkipUnset));
    addParameter(u"list_id_items", itemTokens(avatar, encodeItemTokenSkipUnset));
}

DimAvatarsGetAvatarRequest::DimAvatarsGetAvatarRequest(WorldOperation* owner, std::int32_t idAvatar, FKWAvatar& target)
    : WorldWebRequest(u"dim_avatars_getAvatar", owner, k_get, true), m_target(target) {
    // Set when the request is made, so the caller's record has the id before an answer arrives,
    // and also without one.
    m_target.id_avatar = idAvatar;
    addParameter(u"id_avatar", idAvatar);
}

void DimAvatarsGetAvatarRequest::parseAnswer(FSerializer& reader) {
    // The mask must be in place before serialize runs, because it governs what is read of the
    // avatar. onAnswer makes a new reader for each answer, so nothing has to be reset afterwards.
    reader.setOption(k_maskAvatar, &k_avatarOfGetAvatar);
    m_target.serialize(reader);
}

DimAvatarsGetItemInventoryRequest::DimAvatarsGetItemInventoryRequest(WorldOperation* owner, std::int32_t idAvatar,
                                                                     std::list<FKWItem>& target)
    : WorldWebRequest(u"dim_avatars_getItemInventory", owner, k_get, true), m_target(target) {
    addParameter(u"id_avatar", idAvatar);
    addParameter(u"inc", 2);
}

// Both masks are set before the list is read, since items hold palettes that are read along with
// them. The removal afterwards goes over the whole target list, so entries that were in it before
// the answer are tested as well.
void DimAvatarsGetItemInventoryRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskItem, &k_inventoryItem);
    reader.setOption(k_maskPalette, &k_paletteIdOnly);
    serializeItemList(reader, m_target);
    // An entry without an item stands for nothing the avatar owns.
    m_target.remove_if([](const FKWItem& item) { return item.id_item <= 0; });
}

RelAvatarItemGetWishListRequest::RelAvatarItemGetWishListRequest(WorldOperation* owner, std::int32_t idAvatar,
                                                                 std::list<FKWItem>& target)
    : WorldWebRequest(u"rel_avatar_item_getWishList", owner, k_get, true), m_target(target) {
    addParameter(u"id_avatar", idAvatar);
}

// Uses another item mask than the inventory, and nothing is removed here after the reading.
void RelAvatarItemGetWishListRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskItem, &k_wishListItem);
    serializeItemList(reader, m_target);
}

// Sends the change only. A wish list read earlier is not altered, so a caller that shows it has to
// change its own list or ask for it again.
RelAvatarItemAddToWishListRequest::RelAvatarItemAddToWishListRequest(WorldOperation* owner, std::int32_t idAvatar,
                                                                     std::int32_t idItem)
    : WorldWebRequest(u"rel_avatar_item_addToWishList", owner, k_get, true) {
    addParameter(u"id_avatar", idAvatar);
    addParameter(u"id_item", idItem);
}

RelAvatarItemRemoveFromWishListRequest::RelAvatarItemRemoveFromWishListRequest(WorldOperation* owner,
                                                                               std::int32_t idAvatar,
                                                                               std::int32_t idItem)
    : WorldWebRequest(u"rel_avatar_item_removeFromWishList", owner, k_get, true) {
    addParameter(u"id_avatar", idAvatar);
    addParameter(u"id_item", idItem);
}

DimItemsGetRandomItemsForAvatarRequest::DimItemsGetRandomItemsForAvatarRequest(WorldOperation* owner,
                                                                               std::int32_t idSex, std::int32_t qty)
    : WorldWebRequest(u"dim_items_getRandomItemsForAvatar", owner, k_get, true), m_idSex(idSex) {
    addParameter(u"id_sex", idSex);
    addParameter(u"qty", qty);
}

void DimItemsGetRandomItemsForAvatarRequest::parseAnswer(FSerializer& reader) {
    reader.setOption(k_maskAvatar, &k_avatarOfRandomItems);
    serializeAvatarList(reader, m_avatars);
    // The avatars exist only once the list has been read, so the sex asked for, kept in m_idSex
    // since the constructor, is written into them here and replaces whatever they held.
    for (FKWAvatar& avatar : m_avatars) avatar.id_sex = m_idSex;
}

// The palettes bought come from paletteIds, not from the item's own list; of the item only the id
// is used.
DimItemsBuyItemRequest::DimItemsBuyItemRequest(WorldOperation* owner, const FKWItem& item, std::int32_t idAvatar,
                                               std::int32_t qty, std::int32_t idMessageTemplate,
                                               const std::list<std::int32_t>& paletteIds)
    : WorldWebRequest(u"dim_items_buyItem", owner, k_get, true) {
    addParameter(u"id_avatar", idAvatar);
    addParameter(u"id_item", item.id_item);
    addParameter(u"id_msg_template", idMessageTemplate);
    // The parameter is added even when no palette is chosen; its value is then empty.
    addParameter(u"id_palettes", encodePaletteIds(paletteIds));
    addParameter(u"qty", qty);
}

// Milestones and games

DimMilestoneGetPointsTotalRequest::DimMilestoneGetPointsTotalRequest(WorldOperation* owner, std::int32_t idGame,
                                                                     std::int32_t idUserTarget)
    : WorldAnswerRequest(u"dim_milestone_getPointsTotal", owner, "score") {
    addParameter(u"id_game", idGame);
    addParameter(u"id_user_target", idUserTarget);
}

// The element is read under the name "groupe"; with another spelling the reader would miss it and
// the request would end in status 4.
DimMilestoneGetGroupStringRequest::DimMilestoneGetGroupStringRequest(WorldOperation* owner, std::int32_t idGame,
                                                                     std::int32_t idUserTarget)
    : WorldAnswerRequest(u"dim_milestone_getGroupString", owner, "groupe") {
    addParameter(u"id_game", idGame);
    addParameter(u"id_user_target", idUserTarget);
}

// Takes the user before the game, while the two requests above take the game first. Both are plain
// integers, so a call with the two exchanged still compiles.
DimMilestonesGetCountRequest::DimMilestonesGetCountRequest(WorldOperation* owner, std::int32_t idUserTarget,
                                                           std::int32_t idGame)
    : WorldAnswerRequest(u"dim_milestones_getCount", owner, "countUnCached") {
    addParameter(u"id_user_target", idUserTarget);
    addParameter(u"id_game", idGame);
}

DimMilestoneGetSummaryStaticInfoRequest::DimMilestoneGetSummaryStaticInfoRequest(WorldOperation* owner,
                                                                                 std::int32_t idGame,
                                                                                 std::int32_t idCategory)
    : WorldAnswerRequest(u"dim_milestone_getSummary_StaticInfo", owner, "category") {
    addParameter(u"id_game", idGame);
    addParameter(u"id_milestone_category", idCategory);
}

// Reads a "category" section just as the static request above does, but names a user as well, so
// the two answers must not be mixed up.
DimMilestoneGetSummaryDynamicInfoRequest::DimMilestoneGetSummaryDynamicInfoRequest(WorldOperation* owner,
                                                                                   std::int32_t idGame,
                                                                                   std::int32_t idCategory,
                                                                                   std::int32_t idUserTarget)
    : WorldAnswerRequest(u"dim_milestone_getSummary_DynamicInfo", owner, "category") {
    addParameter(u"id_game", idGame);
    addParameter(u"id_milestone_category", idCategory);
    addParameter(u"id_user_target", idUserTarget);
}

DimMilestonesGetAllStaticInfoRequest::DimMilestonesGetAllStaticInfoRequest(WorldOperation* owner,
                                                                           std::int32_t idMilestone)
    : WorldAnswerRequest(u"dim_milestones_getAll_StaticInfo", owner, "milestone") {
    addParameter(u"id_milestone", idMilestone);
}

// The same pairing as with the summaries: the section name is that of the static request, and the
// user is the added parameter.
DimMilestonesGetAllDynamicInfoRequest::DimMilestonesGetAllDynamicInfoRequest(WorldOperation* owner,
                                                                             std::int32_t idMilestone,
                                                                             std::int32_t idUserTarget)
    : WorldAnswerRequest(u"dim_milestones_getAll_DynamicInfo", owner, "milestone") {
    addParameter(u"id_milestone", idMilestone);
    addParameter(u"id_user_target", idUserTarget);
}

// m_answer is -1 until an answer with error 0 has been read. After that it is the milestone id the
// service sends back, not a number of credits.
DimMilestonesClaimCreditsRequest::DimMilestonesClaimCreditsRequest(WorldOperation* owner, std::int32_t idMilestone)
    : WorldAnswerRequest(u"dim_milestones_claimCredits", owner, "id_milestone", -1) {
    addParameter(u"id_milestone", idMilestone);
}

DimMilestoneGetInterGamesSummaryIDRequest::DimMilestoneGetInterGamesSummaryIDRequest(WorldOperation* owner,
                                                                                     std::int32_t idUserTarget)
    : WorldWebRequest(u"dim_milestone_getInterGamesSummary_ID", owner, k_get, true) {
    addParameter(u"id_user_target", idUserTarget);
}

// The games are kept in the request itself, so the owner has to take them from m_games before the
// request is destroyed.
void DimMilestoneGetInterGamesSummaryIDRequest::parseAnswer(FSerializer& reader) { serializeGameList(reader, m_games); }

DimGamesGetStaticInfosRequest::DimGamesGetStaticInfosRequest(WorldOperation* owner, std::int32_t idGame)
    : WorldAnswerRequest(u"dim_games_getStaticInfos", owner, "game") {
    addParameter(u"id_game", idGame);
}

// The local milestone tables

MilestoneCategorySummaryQuery::MilestoneCategorySummaryQuery(WorldOperation* owner, std::int32_t idGame)
    : WorldDbQuery(owner) {
    // The join drops milestones whose category has no row in kw_dim_milestone_category, and the
    // limit caps the result: of twelve categories ten come back. onRows reads the columns by
    // position, so the order of the SELECT list must not change without it.
    addStatement(-1,
                 u"SELECT kw_dim_milestones.id_milestoneCategory, kw_dim_milestone_category.description, count "
                 u"(kw_dim_milestones.id_milestone), kw_dim_milestones.id_game FROM kw_dim_milestones JOIN "
                 u"kw_dim_milestone_category ON (kw_dim_milestone_category.id_milestone_category = "
                 u"kw_dim_milestones.id_milestoneCategory) WHERE id_game=? GROUP BY "
                 u"kw_dim_milestones.id_milestoneCategory LIMIT 10",
                 {idGame});
}

void MilestoneCategorySummaryQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    // requireRows releases the pointer it is given, so this second one keeps the rows for the loop
    // below.
    const FSharedPtr<WorldResultSet> kept = rows;
    // The query opens no transaction, so there is nothing to roll back and false is passed.
    // Without rows, m_rows gets no entry.
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) {
        Row& row = m_rows.emplace_back();
        row.category.id_milestone_category = kept->integer(r, 0);
        row.description = kept->integer(r, 1);
        row.milestoneCount = kept->integer(r, 2);
        row.id_game = kept->integer(r, 3);
    }
}

MilestoneCountQuery::MilestoneCountQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory,
                                         std::int32_t idUser)
    : WorldDbQuery(owner), m_idGame(idGame), m_idCategory(idCategory) {
    // The values follow the order of the "?" places: the user first, unlike in the constructor's
    // parameters, then the game, the category and the two status values that count. The condition
    // on id_user also removes the milestones for which the LEFT JOIN found no user row.
    addStatement(-1,
                 u"SELECT COUNT(kw_rel_milestone_usr.id_milestone) FROM kw_dim_milestones LEFT JOIN "
                 u"kw_rel_milestone_usr ON (kw_rel_milestone_usr.id_milestone = kw_dim_milestones.id_milestone) "
                 u"WHERE kw_rel_milestone_usr.id_user = ? AND kw_dim_milestones.id_game = ? AND "
                 u"kw_dim_milestones.id_milestoneCategory = ? AND (kw_rel_milestone_usr.id_milestone_status= ? OR "
                 u"kw_rel_milestone_usr.id_milestone_status= ?);",
                 {idUser, idGame, idCategory, 3, 2});
}

void MilestoneCountQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    // COUNT without GROUP BY yields one row even when nothing matches, so a user without such
    // milestones gives 0 with status 0, not status 11.
    m_count = kept->integer(0, 0);
}

MilestoneStatusQuery::MilestoneStatusQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idCategory,
                                           std::int32_t pageIndex, std::int32_t pageSize, std::int32_t idUser,
                                           std::list<MilestoneStateEntry>& target)
    : WorldDbQuery(owner), m_idUser(idUser), m_target(target) {
    // pageIndex counts from 0: page 2 with 10 rows a page gives LIMIT 10 OFFSET 20. The product is
    // computed in 64 bits, because 100000 times 30000 is 3000000000, more than a 32-bit integer
    // holds.
    addStatement(-1,
                 u"SELECT id_milestone ,  kw_rel_milestone_usr.id_milestone_status FROM kw_dim_milestones LEFT JOIN "
                 u"kw_rel_milestone_usr USING (id_milestone) WHERE id_game = ? AND id_milestoneCategory = ? and "
                 u"kw_rel_milestone_usr.id_user = ? LIMIT ? OFFSET ?",
                 {idGame, idCategory, idUser, pageSize, static_cast<std::int64_t>(pageSize) * pageIndex});
}

void MilestoneStatusQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    // A page past the last row ends with status 11, and so does a user with no row in this
    // category; the target list is then left as it was.
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) {
        // Entries go behind those already in the list, so pages read one after another collect in
        // it. A caller that wants one page alone has to start with an empty list.
        MilestoneStateEntry& entry = m_target.emplace_back();
        entry.id_milestone = kept->integer(r, 0);
        entry.state = kept->integer(r, 1);
        // The SELECT has no user column, since its WHERE clause admits a single user; the id comes
        // from the constructor instead.
        entry.id_user = m_idUser;
    }
}
