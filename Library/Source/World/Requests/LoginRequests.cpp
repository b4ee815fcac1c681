/*
 * Opens and closes a session: login sends the credentials, version and game id and takes a session
 * id and user id from the answer, while logout sends no parameters of its own.
 */
#include "World/Requests/LoginRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

DimLoginLoginRequest::DimLoginLoginRequest(WorldOperation* owner, const FString& login, const FString& password,
                                           const FString& version, std::int32_t idGame)
    : WorldWebRequest(u"dim_login_login", owner, k_get, false) {
    FString sentVersion = version;
    // Works on a copy, leaving the caller's text alone: "1.2 beta" is sent as "1.2_beta".
    for (char16_t& c : sentVersion)
        if (c == u' ') c = u'_';
    addParameter(u"login", login);
    addParameter(u"password", password);
    addParameter(u"version", sentVersion);
    addParameter(u"id_game", idGame);
}

void DimLoginLoginRequest::parseAnswer(FSerializer& reader) {
    serializeWorldField(reader, "sessionID", m_sessionId);
    serializeWorldField(reader, "id_user", m_idUser);
}

DimLoginLogoutRequest::DimLoginLogoutRequest(WorldOperation* owner)
    : WorldWebRequest(u"dim_login_logout", owner, k_get, true) {}
