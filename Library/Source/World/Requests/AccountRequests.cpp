/*
 * Builds the account calls of the web service and unpacks their answers. Each constructor names
 * the web method and supplies its parameters, and parseAnswer reads the answer by key into an
 * account record. Fields are written one at a time, so an answer that fails midway leaves the
 * fields already read changed.
 */
#include "World/Requests/AccountRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

// The account is copied, so the caller's object does not receive the new ids; they have to be
// taken from m_account after the answer is read. The ids of account, user and avatar and the
// credits are not sent.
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
    // This parameter is called "sex", while the answers read below use the key "id_sex".
    addParameter(u"sex", account.id_sex);
}

// Overwrites just the two ids in the copy. An id that the answer lacks keeps the value passed in,
// which is -1 for a default account.
void DimAccountsCreateRequest::parseAnswer(FSerializer& reader) {
    serializeWorldField(reader, "id_user", m_account.id_user);
    serializeWorldField(reader, "id_account", m_account.id_account);
}

// The new password is taken from account.password and the old one from currentPassword. Birth
// date, email, login, language and sex are not sent, so changing them in account has no effect
// through this request.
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
    addParameter(u"newPassword", account.password);
}

DimAccountsGetMyInfosRequest::DimAccountsGetMyInfosRequest(WorldOperation* owner, FKWAccount& target)
    : WorldTargetRequest(u"dim_accounts_getMyInfos", owner, target) {}

// The login, password and credits are not read here and keep the values the target had;
// DimAccountsGetCreditsLeftRequest asks for the credits separately.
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
    : WorldTargetRequest(u"dim_accounts_getInfosForUser", owner, target, {{u"id_user_target", idUser}}) {
    // Set at construction because parseAnswer reads no account id, so it holds even if no answer
    // arrives. With idUser 42 a fresh target has id_account 42 while id_user stays -1.
    m_target.id_account = idUser;
}

// Six fields are overwritten. A reused target therefore keeps its earlier names, city, address,
// birth date and email beside the new user's values.
void DimAccountsGetInfosForUserRequest::parseAnswer(FSerializer& reader) {
    serializeWorldField(reader, "id_avatar", m_target.id_avatar);
    serializeWorldField(reader, "nick_name", m_target.nick_name);
    serializeWorldField(reader, "id_sex", m_target.id_sex);
    serializeWorldField(reader, "country", m_target.country);
    serializeWorldField(reader, "id_location", m_target.id_location);
    serializeWorldField(reader, "id_language", m_target.id_language);
}

DimAccountsGetCreditsLeftRequest::DimAccountsGetCreditsLeftRequest(WorldOperation* owner)
    : WorldAnswerRequest(u"dim_accounts_getCreditsLeft", owner, "amount") {}
