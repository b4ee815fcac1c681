// An attribute of the catalogue: its cached row and its web method.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

// The attribute's row and its resource ids (appended to list_resources); either missing: 11.
class AttributeQuery : public WorldTargetQuery<FKWAttribute> {
public:
    AttributeQuery(WorldOperation* owner, FKWAttribute& target, std::int32_t idAttribute);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
};

class DimAttributesGetAttributeRequest : public WorldRecordRequest<FKWAttribute> {
public:
    DimAttributesGetAttributeRequest(WorldOperation* owner, FKWAttribute& target, std::int32_t idAttribute);
    void parseAnswer(FSerializer& reader) override;
};

// Writes (or rewrites) the attribute's row and its resource rows.
class AttributeStore : public WorldDbQuery {
public:
    AttributeStore(WorldOperation* owner, const FKWAttribute& attribute);
};
