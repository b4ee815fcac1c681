// The requests of the world's catalogue reads: items, resources, default resources, silhouettes
// and locations, each as a web method of the world service and as the local queries and writes
// of its cache. Every statement binds its values; a write of several statements brackets them
// with "BEGIN;" and "END;", so a failing one rolls the whole write back.
//
// Requests that fill a record or a list hold a plain pointer to it; the owner operation keeps
// it alive until the request has finished. Threads: as every request (WorldRequest.h).
#pragma once

#include "World/FKavroWorldGlobals.h"
#include "World/WorldRequest.h"

#include <list>
#include <vector>

// Items

// The item's row (found only with its silhouette's row), its resource ids in ascending order
// (appended to list_resources) and its preview resource (type 16). A miss: status 11.
class ItemQuery : public WorldDbQuery {
public:
    ItemQuery(WorldOperation* owner, FKWItem& target, std::int32_t idItem);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    FKWItem& m_target;
};

class DimItemsGetItemRequest : public WorldWebRequest {
public:
    DimItemsGetItemRequest(WorldOperation* owner, FKWItem& target, std::int32_t idItem);
    void parseAnswer(FSerializer& reader) override;

private:
    FKWItem& m_target;
};

// Replaces the item's row and its resource rows.
class ItemsReplaceQuery : public WorldDbQuery {
public:
    ItemsReplaceQuery(WorldOperation* owner, const FKWItem& item);
};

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

// The stock of a list of items: the answer must hold as many items as were asked for (else
// status 1 and nothing changes); each answered item's qty goes to the first item of the same id.
class DimInventoryGetStocksForItemsRequest : public WorldWebRequest {
public:
    // At most this many items are asked for at once; the rest of a longer list is left out.
    static constexpr std::size_t k_maxItems = 1000;

    DimInventoryGetStocksForItemsRequest(WorldOperation* owner, const std::list<FKWItem>& items);
    void parseAnswer(FSerializer& reader) override;
    std::list<FKWItem> m_items;
};

// Resources

// The resource's row; its file must be in the data folder, else the row is deleted and the
// status is 9. No row: status 11.
class ResourceQuery : public WorldDbQuery {
public:
    ResourceQuery(WorldOperation* owner, FKWResource& target, std::int32_t idResource);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    FKWResource& target() const { return m_target; }

private:
    FKWResource& m_target;
};

class DimResourcesGetResourceRequest : public WorldWebRequest {
public:
    DimResourcesGetResourceRequest(WorldOperation* owner, FKWResource& target, std::int32_t idResource);
    void parseAnswer(FSerializer& reader) override;
    FKWResource& target() const { return m_target; }

private:
    FKWResource& m_target;
};

class ResourceStore : public WorldDbQuery {
public:
    ResourceStore(WorldOperation* owner, const FKWResource& resource);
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

// Silhouettes

class SilhouettesSelectQuery : public WorldDbQuery {
public:
    explicit SilhouettesSelectQuery(WorldOperation* owner);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::list<FKWSilhouette> m_silhouettes;
};

class DimSilhouettesGetListRequest : public WorldWebRequest {
public:
    explicit DimSilhouettesGetListRequest(WorldOperation* owner);
    void parseAnswer(FSerializer& reader) override;
    std::list<FKWSilhouette> m_silhouettes;
};

// Replaces every silhouette row.
class SilhouettesDeleteQuery : public WorldDbQuery {
public:
    SilhouettesDeleteQuery(WorldOperation* owner, const std::list<FKWSilhouette>& silhouettes);
};

// Locations

class LocationQuery : public WorldDbQuery {
public:
    LocationQuery(WorldOperation* owner, FKWLocation& target, std::int32_t idLocation);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    FKWLocation& m_target;
};

class DimLocationsGetRequest : public WorldWebRequest {
public:
    DimLocationsGetRequest(WorldOperation* owner, std::list<FKWLocation>& target);
    void parseAnswer(FSerializer& reader) override;

private:
    std::list<FKWLocation>& m_target;
};

// Replaces every location row.
class LocationsStore : public WorldDbQuery {
public:
    LocationsStore(WorldOperation* owner, const std::list<FKWLocation>& locations);
};

// Attributes

// The attribute's row and its resource ids (appended to list_resources); either missing: 11.
class AttributeQuery : public WorldDbQuery {
public:
    AttributeQuery(WorldOperation* owner, FKWAttribute& target, std::int32_t idAttribute);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    FKWAttribute& m_target;
};

class DimAttributesGetAttributeRequest : public WorldWebRequest {
public:
    DimAttributesGetAttributeRequest(WorldOperation* owner, FKWAttribute& target, std::int32_t idAttribute);
    void parseAnswer(FSerializer& reader) override;

private:
    FKWAttribute& m_target;
};

// Writes (or rewrites) the attribute's row and its resource rows.
class AttributeStore : public WorldDbQuery {
public:
    AttributeStore(WorldOperation* owner, const FKWAttribute& attribute);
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

// Palettes

class PaletteQuery : public WorldDbQuery {
public:
    PaletteQuery(WorldOperation* owner, FKWPalette& target, std::int32_t idPalette);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;

private:
    FKWPalette& m_target;
};

class DimPalettesGetPaletteRequest : public WorldWebRequest {
public:
    DimPalettesGetPaletteRequest(WorldOperation* owner, FKWPalette& target, std::int32_t idPalette);
    void parseAnswer(FSerializer& reader) override;

private:
    FKWPalette& m_target;
};

class PaletteStore : public WorldDbQuery {
public:
    PaletteStore(WorldOperation* owner, const FKWPalette& palette);
};

// Localizations and strings

// The localizations of a game and of every game (-1), by id, with their files' descriptions.
class LocalizationsSelectQuery : public WorldDbQuery {
public:
    LocalizationsSelectQuery(WorldOperation* owner, std::int32_t idGame);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::list<FKWLocalization> m_localizations;
};

class DimLocalizationsGetListRequest : public WorldWebRequest {
public:
    DimLocalizationsGetListRequest(WorldOperation* owner, std::int32_t idGame);
    void parseAnswer(FSerializer& reader) override;
    std::list<FKWLocalization> m_localizations;
};

// Replaces the rows of every game the list names; an empty list writes nothing.
class LocalizationsDeleteQuery : public WorldDbQuery {
public:
    LocalizationsDeleteQuery(WorldOperation* owner, const std::list<FKWLocalization>& localizations);
};

// Replaces the strings of a game by those read from one file.
class StringsDeleteQuery : public WorldDbQuery {
public:
    StringsDeleteQuery(WorldOperation* owner, std::int32_t idGame, const std::vector<FKWString>& strings);
};
