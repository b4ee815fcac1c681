// The session's web methods: the login (the one method sent without a session id) and the logout.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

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
