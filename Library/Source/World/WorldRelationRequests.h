// The requests of the catalogue's relations: the resources and palettes of items and
// attributes, the palettes that share a skin colour, the attributes of a category, the
// resources of an avatar's attitude, a store page and a featured item. Web methods and the
// local reads and writes of their cache tables; every statement binds its values, and a
// relation is rewritten (its rows deleted, then inserted) inside one "BEGIN;" ... "END;".
#pragma once

#include "World/FKavroWorldGlobals.h"
#include "World/WorldRequest.h"

#include <list>

// Answers of resource id lists are sorted by id and each id kept once.
void sortUniqueResources(std::list<FKWResource>& resources);

// Item resources and palettes

class DimItemsGetResourcesRequest : public WorldWebRequest {
public:
    DimItemsGetResourcesRequest(WorldOperation* owner, std::int32_t idItem, std::list<FKWResource>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWResource>& m_target;
};

// The resource ids of an item or an attribute (rows required).
class RelationResourcesSelectQuery : public WorldDbQuery {
public:
    RelationResourcesSelectQuery(WorldOperation* owner, const char16_t* sql, std::int32_t id,
                                 std::list<FKWResource>& target);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    std::list<FKWResource>& m_target;
};

class ItemsResourcesSelectQuery : public RelationResourcesSelectQuery {
public:
    ItemsResourcesSelectQuery(WorldOperation* owner, std::int32_t idItem, std::list<FKWResource>& target);
};

// Rewrites the rows of a relation table for one owner id: `table` (id column, other column).
class RelationRewriteQuery : public WorldDbQuery {
public:
    RelationRewriteQuery(WorldOperation* owner, const char16_t* table, const char16_t* idColumn,
                         const char16_t* valueColumn, std::int32_t id, const std::vector<std::int32_t>& values);
};

class ItemsResourcesDeleteQuery : public RelationRewriteQuery {
public:
    ItemsResourcesDeleteQuery(WorldOperation* owner, const std::list<FKWResource>& resources, std::int32_t idItem);
};

class DimItemsGetPalettesForItemRequest : public WorldWebRequest {
public:
    DimItemsGetPalettesForItemRequest(WorldOperation* owner, std::int32_t idItem, std::list<FKWPalette>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWPalette>& m_target;
};

class ItemPalettesDeleteQuery : public RelationRewriteQuery {
public:
    ItemPalettesDeleteQuery(WorldOperation* owner, const std::list<FKWPalette>& palettes, std::int32_t idItem);
};

// The palettes of the same skin colour as one palette: 6 or 7 of them, else status 11.
class PalettesSelectQuery : public WorldDbQuery {
public:
    PalettesSelectQuery(WorldOperation* owner, std::int32_t idPalette, std::list<std::int32_t>& target);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    std::list<std::int32_t>& m_target;
};

class DimItemsConvertSkinPaletteRequest : public WorldWebRequest {
public:
    DimItemsConvertSkinPaletteRequest(WorldOperation* owner, std::int32_t idPalette, std::list<std::int32_t>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<std::int32_t>& m_target;
};

// Attribute relations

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

// Attitude resources

class RelAvatarAttitudeResourcesGetRequest : public WorldWebRequest {
public:
    RelAvatarAttitudeResourcesGetRequest(WorldOperation* owner, std::int32_t idAttitude, std::int32_t idContext,
                                         std::int32_t idSex, std::list<FKWResource>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWResource>& m_target;
};

class AvatarContextAttitudesResourcesSelectQuery : public WorldDbQuery {
public:
    AvatarContextAttitudesResourcesSelectQuery(WorldOperation* owner, std::int32_t idAttitude,
                                               std::int32_t idAvatarContext, std::int32_t idSex,
                                               std::list<FKWResource>& target);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    std::list<FKWResource>& m_target;
};

class AvatarContextAttitudesResourcesDeleteQuery : public WorldDbQuery {
public:
    AvatarContextAttitudesResourcesDeleteQuery(WorldOperation* owner, std::int32_t idAttitude,
                                               std::int32_t idAvatarContext, std::int32_t idSex,
                                               const std::list<FKWResource>& resources);
};

// Store pages and featured items

struct StoreItemsFilter {
    std::int32_t id_store = -1, id_category = -1, id_sex = -1, id_silhouette = -1, index = 0, qty = 0;
};

class DimStoresGetItemsListRequest : public WorldWebRequest {
public:
    DimStoresGetItemsListRequest(WorldOperation* owner, const StoreItemsFilter& filter, std::list<FKWItem>& target);
    void parseAnswer(FSerializer& reader) override;
    std::int32_t m_totalResults = 0;

private:
    std::list<FKWItem>& m_target;
};

class DimItemsGetRandomFeaturedItemRequest : public WorldWebRequest {
public:
    DimItemsGetRandomFeaturedItemRequest(WorldOperation* owner, std::int32_t idGame, std::int32_t idSex,
                                         std::int32_t idSilhouette, std::int32_t lastIdItem);
    void parseAnswer(FSerializer& reader) override;
    FKWItem m_item;
};
