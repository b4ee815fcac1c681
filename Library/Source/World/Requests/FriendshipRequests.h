// Friends and account searches: the friend list, invitations and their answers, and searches.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <vector>

// Declares the friendship and account search requests, which hand back results in two ways. Those
// that return people own a vector and a total as public members, so the caller must read or move
// them out while the request exists. Those with a single number derive from
// WorldAnswerRequest<std::int32_t>, and sending an invitation declares no result.
class DimFriendshipGetListRequest : public WorldWebRequest {
public:
    DimFriendshipGetListRequest(WorldOperation* owner, std::int32_t idUserTarget, std::int32_t index,
                                std::int32_t perPage);
    void parseAnswer(FSerializer& reader) override;
    std::vector<FKWFriend> m_users;
    // Read from its own field of the answer, not counted from m_users; 0 until an answer is
    // parsed.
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

// Sends the invitation; the classes derived from DimFriendshipAnswerRequest reply to one.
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
    // Protected, so that code outside must pick confirm or cancel and cannot pass a script name of
    // its own.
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
