// The relations of an attribute: the attributes of a category, an attribute's resources and
// palettes.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"
#include "World/Requests/WorldRelationRequests.h"

#include <list>

// Declares the web requests and cache queries for what belongs to an attribute or to a category of
// attributes. The three requests derive from WorldTargetRequest and override parseAnswer, since
// each answer names a different list and record type. The queries declare only constructors, as
// their relation bases handle the rows.
class DimAttributesGetAttributesForCategoryRequest : public WorldTargetRequest<std::list<FKWAttribute>> {
public:
    DimAttributesGetAttributesForCategoryRequest(WorldOperation* owner, std::int32_t idTypeAttribute,
                                                 std::int32_t idSex, std::list<FKWAttribute>& target);
    void parseAnswer(FSerializer& reader) override;
};

class DimAttributesGetResourcesRequest : public WorldTargetRequest<std::list<FKWResource>> {
public:
    DimAttributesGetResourcesRequest(WorldOperation* owner, std::int32_t idAttribute, std::list<FKWResource>& target);
    void parseAnswer(FSerializer& reader) override;
};

class DimAttributesGetPalettesForAttributeRequest : public WorldTargetRequest<std::list<FKWPalette>> {
public:
    DimAttributesGetPalettesForAttributeRequest(WorldOperation* owner, std::int32_t idAttribute,
                                                std::list<FKWPalette>& target);
    void parseAnswer(FSerializer& reader) override;
};

// Fills the caller's list from cached rows, the counterpart of DimAttributesGetResourcesRequest,
// which fills the same type of list from the service.
class AttributeResourcesSelectQuery : public RelationResourcesSelectQuery {
public:
    AttributeResourcesSelectQuery(WorldOperation* owner, std::int32_t idAttribute, std::list<FKWResource>& target);
};

// The list is input: its ids are taken with idsOf while the constructor runs.
class AttributeResourcesDeleteQuery : public RelationRewriteQuery {
public:
    AttributeResourcesDeleteQuery(WorldOperation* owner, std::int32_t idAttribute,
                                  const std::list<FKWResource>& resources);
};

// Works as AttributeResourcesDeleteQuery does, on the palette relation's table and columns.
class AttributePalettesDeleteQuery : public RelationRewriteQuery {
public:
    AttributePalettesDeleteQuery(WorldOperation* owner, std::int32_t idAttribute,
                                 const std::list<FKWPalette>& palettes);
};
