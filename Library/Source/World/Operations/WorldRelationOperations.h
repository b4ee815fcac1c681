// The world operations of the catalogue's relations and conversions: the resources of an item,
// an attribute or an avatar attitude, the palettes of an item or an attribute, the attributes
// of a category, and the counterparts of an item in another silhouette, of a hair item, and of
// a skin palette. Relations are read from the cache first; a relation read on the web is written
// back, its records are looked up one by one (cache, then web) and its resource files made
// present in the data folder. Threads: as every operation (WorldOperation.h).
#pragma once

#include "World/Operations/WorldCatalogueOperations.h"
#include "World/Records/FKavroWorldGlobals.h"

#include <functional>
#include <list>
#include <vector>

// The resources of one catalogue entry: relation read (step 0), web read on a miss (step 1), the
// resource chain (steps 2 to 4), then the relation rewritten (step 5).
class RelationResourcesOperation : public ResourceChainOperation {
public:
    void onRequestDone(WorldRequest& request) override;

    std::list<FKWResource> m_resources;

protected:
    RelationResourcesOperation() : ResourceChainOperation(true) {}
    virtual void queueWebRead() = 0;
    virtual void queueRelationWrite() = 0;
};

class GetAttributeResourcesOperation : public RelationResourcesOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t idAttribute, std::list<FKWResource>&)>;

    explicit GetAttributeResourcesOperation(std::int32_t idAttribute);
    void finish() override {
        if (m_result) m_result(m_status, m_idAttribute, m_resources);
    }
    Result m_result;

private:
    void queueWebRead() override;
    void queueRelationWrite() override;
    std::int32_t m_idAttribute;
};

class GetItemResourcesOperation : public RelationResourcesOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t idItem, std::list<FKWResource>&)>;

    explicit GetItemResourcesOperation(std::int32_t idItem);
    void finish() override {
        if (m_result) m_result(m_status, m_idItem, m_resources);
    }
    Result m_result;

private:
    void queueWebRead() override;
    void queueRelationWrite() override;
    std::int32_t m_idItem;
};

class GetAttitudeResourcesOperation : public RelationResourcesOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t idAttitude, std::int32_t idAvatarContext,
                                      std::list<FKWResource>&)>;

    GetAttitudeResourcesOperation(std::int32_t idAttitude, std::int32_t idAvatarContext, std::int32_t idSex);
    void finish() override {
        if (m_result) m_result(m_status, m_idAttitude, m_idAvatarContext, m_resources);
    }
    Result m_result;

private:
    void queueWebRead() override;
    void queueRelationWrite() override;
    std::int32_t m_idAttitude, m_idAvatarContext, m_idSex;
};

// The palettes of one catalogue entry: web read, relation rewritten, each palette looked up
// (cache, then web, then stored), then the palettes' resource files through the resource chain.
class RelationPalettesOperation : public ResourceChainOperation {
public:
    void onRequestDone(WorldRequest& request) override;

    std::list<FKWPalette> m_palettes;

protected:
    RelationPalettesOperation() : ResourceChainOperation(true) {}
    virtual void queueRelationWrite() = 0;

private:
    void queuePaletteResources();
    std::vector<FKWPalette*> m_toStore;
    std::list<FKWResource> m_paletteResources;
};

class GetAttributePalettesOperation : public RelationPalettesOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t idAttribute, std::list<FKWPalette>&)>;

    explicit GetAttributePalettesOperation(std::int32_t idAttribute);
    void finish() override {
        if (m_result) m_result(m_status, m_idAttribute, m_palettes);
    }
    Result m_result;

private:
    void queueRelationWrite() override;
    std::int32_t m_idAttribute;
};

class GetItemPalettesOperation : public RelationPalettesOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t idItem, std::list<FKWPalette>&)>;

    explicit GetItemPalettesOperation(std::int32_t idItem);
    void finish() override {
        if (m_result) m_result(m_status, m_idItem, m_palettes);
    }
    Result m_result;

private:
    void queueRelationWrite() override;
    std::int32_t m_idItem;
};

// The attributes of a type for a sex, each looked up in the cache, fetched on a miss and stored.
class GetAttributesForCategoryOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::list<FKWAttribute>&)>;

    GetAttributesForCategoryOperation(std::int32_t idTypeAttribute, std::int32_t idSex);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_attributes);
    }

    std::list<FKWAttribute> m_attributes;
    Result m_result;

private:
    std::int32_t m_step = 0;
    std::vector<FKWAttribute*> m_toStore;
};

// Conversions: the cache first, the web on a miss; a web answer is not cached.

class ConvertHairOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t idItem)>;

    explicit ConvertHairOperation(std::int32_t idItem);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_idConverted);
    }

    Result m_result;
    std::int32_t m_idConverted = -1;

private:
    std::int32_t m_idItem;
};

class ConvertSilhouetteOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t idItem)>;

    ConvertSilhouetteOperation(std::int32_t idItem, std::int32_t idSilhouette);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_idConverted);
    }

    Result m_result;
    std::int32_t m_idConverted = -1;

private:
    std::int32_t m_idItem, m_idSilhouette;
};

// The palettes of the source palette's skin colour (6 or 7 of them), each looked up in the
// cache and fetched on a miss.
class ConvertSkinPaletteOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t idPalette, std::list<FKWPalette>&)>;

    explicit ConvertSkinPaletteOperation(std::int32_t idPalette);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_idPalette, m_palettes);
    }

    Result m_result;
    std::list<std::int32_t> m_paletteIds;
    std::list<FKWPalette> m_palettes;

private:
    std::int32_t m_step = 0;
    std::int32_t m_idPalette;
};
