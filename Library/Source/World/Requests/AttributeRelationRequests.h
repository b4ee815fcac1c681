// The relations of an attribute: the attributes of a category, an attribute's resources and
// palettes.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"
#include "World/Requests/WorldRelationRequests.h"

#include <list>

class DimAttributesGetAttributesForCategoryRequest : public WorldWebRequest {
public:
    DimAttributesGetAttributesForCategoryRequest(WorldOperation* owner, std::int32_t idTypeAttribute,
                                                 std::int32_t idSex, std::list<FKWAttribute>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWAttribute>& m_target;
};

class DimAttributesGetResourcesRequest : public WorldWebRequest {
public:
    DimAttributesGetResourcesRequest(WorldOperation* owner, std::int32_t idAttribute, std::list<FKWResource>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWResource>& m_target;
};

class DimAttributesGetPalettesForAttributeRequest : public WorldWebRequest {
public:
    DimAttributesGetPalettesForAttributeRequest(WorldOperation* owner, std::int32_t idAttribute,
                                                std::list<FKWPalette>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWPalette>& m_target;
};

class AttributeResourcesSelectQuery : public RelationResourcesSelectQuery {
public:
    AttributeResourcesSelectQuery(WorldOperation* owner, std::int32_t idAttribute, std::list<FKWResource>& target);
};

class AttributeResourcesDeleteQuery : public RelationRewriteQuery {
public:
    AttributeResourcesDeleteQuery(WorldOperation* owner, std::int32_t idAttribute,
                                  const std::list<FKWResource>& resources);
};

class AttributePalettesDeleteQuery : public RelationRewriteQuery {
public:
    AttributePalettesDeleteQuery(WorldOperation* owner, std::int32_t idAttribute,
                                 const std::list<FKWPalette>& palettes);
};
