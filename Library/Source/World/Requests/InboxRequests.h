// The inbox's web methods: the message list, its count, a message, a message template and the
// read mark.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>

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
