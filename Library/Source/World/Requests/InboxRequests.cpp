/*
 * Builds the inbox's web calls: each constructor names the web method and adds the parameters it
 * needs, and the answer is read later. Listing reads its own answer, both entries and total, while
 * the count, message and template requests hand an answer field name to their base class and add
 * no parser here. Marking a message as read takes nothing from the answer.
 */
#include "World/Requests/InboxRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

DimInboxGetListIDRequest::DimInboxGetListIDRequest(WorldOperation* owner, bool unreadOnly, std::int32_t index,
                                                   std::int32_t perPage)
    : WorldWebRequest(u"dim_inbox_getListID", owner, k_get, true) {
    addParameter(u"unread", unreadOnly ? 1 : 0);
    addParameter(u"index", index);
    addParameter(u"perpage", perPage);
}

void DimInboxGetListIDRequest::parseAnswer(FSerializer& reader) {
    serializeInboxEntryList(reader, m_entries);
    serializeWorldField(reader, "total_count", m_totalCount);
}

DimInboxCountRequest::DimInboxCountRequest(WorldOperation* owner)
    : WorldAnswerRequest(u"dim_inbox_count", owner, "count") {}

DimInboxGetStaticInfosRequest::DimInboxGetStaticInfosRequest(WorldOperation* owner, std::int32_t idMessage)
    : WorldAnswerRequest(u"dim_inbox_getStaticInfos", owner, "message") {
    // The id goes into the answer record up front, so m_answer names the requested message before
    // any answer is read.
    m_answer.id_inbox_message = idMessage;
    addParameter(u"id_inbox_message", idMessage);
}

DimInboxGetTemplateRequest::DimInboxGetTemplateRequest(WorldOperation* owner, std::int32_t idMessageType)
    : WorldAnswerRequest(u"dim_inbox_getTemplate", owner, "template") {
    m_answer.id = idMessageType;
    addParameter(u"id_message_type", idMessageType);
}

DimInboxSetReadRequest::DimInboxSetReadRequest(WorldOperation* owner, std::int32_t idMessage)
    : WorldWebRequest(u"dim_inbox_setRead", owner, k_get, true) {
    addParameter(u"id_inbox_message", idMessage);
}
