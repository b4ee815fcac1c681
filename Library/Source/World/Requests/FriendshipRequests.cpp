/*
 * Builds the web requests for friend lists, account searches, friendship invitations and friend
 * counts. The list and search requests send a start index and a page size, and their parseAnswer
 * fills m_users and m_totalCount. The count, confirm and cancel requests only name the answer
 * field that their base is to read.
 */
#include "World/Requests/FriendshipRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

DimFriendshipGetListRequest::DimFriendshipGetListRequest(WorldOperation* owner, std::int32_t idUserTarget,
                                                         std::int32_t index, std::int32_t perPage)
    : WorldWebRequest(u"dim_friendship_getList", owner, k_get, true) {
    addParameter(u"id_user_target", idUserTarget);
    addParameter(u"friend_index", index);
    addParameter(u"friend_perpage", perPage);
}

void DimFriendshipGetListRequest::parseAnswer(FSerializer& reader) {
    // The list has a different key here than in a search answer, but the same helper reads both
    // into FKWFriend records.
    serializeFriendList(reader, "list_id_user", m_users);
    serializeWorldField(reader, "total_count", m_totalCount);
}

DimAccountsSearchRequest::DimAccountsSearchRequest(WorldOperation* owner, const FString& text, std::int32_t method,
                                                   std::int32_t index, std::int32_t perPage)
    : WorldWebRequest(u"dim_accounts_search", owner, k_get, true) {
    addParameter(u"searchStr", text);
    addParameter(u"method", method);
    // The paging parameters are spelled differently from those of the friend list, which sends
    // friend_index and friend_perpage. The names go to the service as written, so they cannot be
    // shared.
    addParameter(u"friendIndex", index);
    addParameter(u"friendPerpage", perPage);
}

// Chosen by leaving out the text and method. Both constructors share parseAnswer, so either
// script's answer is read by the keys "list_friends" and "total_count".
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

// Confirming and cancelling differ only in the script name; the parameter and the "result" field
// are set once here. Both callers pass string literals, which live as long as the program, so the
// pointer cannot dangle.
DimFriendshipAnswerRequest::DimFriendshipAnswerRequest(const char16_t* script, WorldOperation* owner,
                                                       std::int32_t idUserFrom)
    : WorldAnswerRequest(script, owner, "result") {
    addParameter(u"id_user_from", idUserFrom);
}

DimFriendshipConfirmRequest::DimFriendshipConfirmRequest(WorldOperation* owner, std::int32_t idUserFrom)
    : DimFriendshipAnswerRequest(u"dim_friendship_confirm", owner, idUserFrom) {}

DimFriendshipCancelRequest::DimFriendshipCancelRequest(WorldOperation* owner, std::int32_t idUserFrom)
    : DimFriendshipAnswerRequest(u"dim_friendship_cancel", owner, idUserFrom) {}
