// The account's web methods: creating and updating it, reading the player's own fields, another
// user's public fields and the credits left.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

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

class DimAccountsGetMyInfosRequest : public WorldTargetRequest<FKWAccount> {
public:
    DimAccountsGetMyInfosRequest(WorldOperation* owner, FKWAccount& target);
    void parseAnswer(FSerializer& reader) override;
};

// Another user's public fields; the target's id_account holds that user's id.
class DimAccountsGetInfosForUserRequest : public WorldTargetRequest<FKWAccount> {
public:
    DimAccountsGetInfosForUserRequest(WorldOperation* owner, FKWAccount& target, std::int32_t idUser);
    void parseAnswer(FSerializer& reader) override;
};

class DimAccountsGetCreditsLeftRequest : public WorldAnswerRequest<std::int32_t> {
public:
    explicit DimAccountsGetCreditsLeftRequest(WorldOperation* owner);
};
