// The defaults of a game: its default item of a kind, default resource and default attribute,
// each read from the cache, asked of the web service and written to the cache.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

// The default item of a kind: the first cached one of that category.
class DefaultItemsSelectQuery : public WorldDbQuery {
public:
    DefaultItemsSelectQuery(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame, std::int32_t idItemCategory,
                            bool inventory);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::int32_t m_result = -1;
};

// An empty answer gives the result -1 with status 0.
class DimDefaultItemsGetRequest : public WorldWebRequest {
public:
    DimDefaultItemsGetRequest(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame,
                              std::int32_t idTypeDefault, bool inventory);
    void parseAnswer(FSerializer& reader) override;
    std::int32_t m_result = -1;
};

class DefaultItemsInsertQuery : public WorldDbQuery {
public:
    DefaultItemsInsertQuery(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame, std::int32_t idItem,
                            bool inventory);
};

class DefaultResourcesSelectQuery : public WorldDbQuery {
public:
    DefaultResourcesSelectQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idTypeDefault);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::int32_t m_result = -1;
};

// No default in the answer: result -1 and status 18.
class DimDefaultResourcesGetRequest : public WorldWebRequest {
public:
    DimDefaultResourcesGetRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idTypeDefault);
    void parseAnswer(FSerializer& reader) override;
    std::int32_t m_result = -1;
};

class DefaultResourcesInsertQuery : public WorldDbQuery {
public:
    DefaultResourcesInsertQuery(WorldOperation* owner, std::int32_t idGame, std::int32_t idTypeDefault,
                                std::int32_t idResource);
};

class DefaultAttributesSelectQuery : public WorldDbQuery {
public:
    DefaultAttributesSelectQuery(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::int32_t m_result = -1;
};

// An empty answer gives the result -1 with status 0.
class DimDefaultAttributesGetRequest : public WorldWebRequest {
public:
    DimDefaultAttributesGetRequest(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame,
                                   std::int32_t idTypeDefault);
    void parseAnswer(FSerializer& reader) override;
    std::int32_t m_result = -1;
};

class DefaultAttributesInsertQuery : public WorldDbQuery {
public:
    DefaultAttributesInsertQuery(WorldOperation* owner, std::int32_t idSex, std::int32_t idGame,
                                 std::int32_t idAttribute);
};
