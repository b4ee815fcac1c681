/*
 * Runs the multi-step reads of what belongs to an item, attribute, attitude or palette: related
 * resources, related palettes, the attributes of a category, and conversions. Each concrete
 * operation queues a first request in its constructor, and finished requests come back to
 * onRequestDone, where m_step or the kind of request decides what is queued next. Requests fill
 * the operation's own members, which carry the data from step to step. Two base operations hold
 * the sequences shared by relations, and their derived ones supply the queries. Follow-up requests
 * are queued before the base onRequestDone is called, because an operation ends once its requests
 * have run out.
 */
#include "World/Operations/WorldRelationOperations.h"

#include "World/Requests/AttitudeResourceRequests.h"
#include "World/Requests/AttributeRelationRequests.h"
#include "World/Requests/AttributeRequests.h"
#include "World/Requests/ItemConversionRequests.h"
#include "World/Requests/ItemRelationRequests.h"
#include "World/Requests/PaletteRequests.h"

namespace {

// Values 2 to 4 stay free because m_step is shared with the resource chain, which uses them for
// its lookups, downloads and stores.
enum RelationStep : std::int32_t { k_relationRead = 0, k_relationWeb = 1, k_relationWritten = 5 };
// The palette operations' own steps; 2 to 4 are the resource chain's.
enum PaletteStep : std::int32_t { k_paletteWeb = 0, k_paletteWrite = 10, k_paletteLookups = 11, k_paletteStores = 12 };

}  // namespace

// Resources of a relation

void RelationResourcesOperation::onRequestDone(WorldRequest& request) {
    if (m_step == k_relationRead) {
        if (request.succeeded()) {
            queueResourceLookups(m_resources);
        } else {
            // The web request fills the same list, so nothing the failed cache read left there may
            // mix with its answer.
            m_resources.clear();
            m_step = k_relationWeb;
            queueWebRead();
        }
    } else if (m_step == k_relationWeb) {
        if (request.succeeded()) queueResourceLookups(m_resources);
    } else if (m_step != k_relationWritten && resourceStep(request)) {
        m_step = k_relationWritten;
        queueRelationWrite();
    }
    WorldOperation::onRequestDone(request);
}

// The id is kept because the web read and the relation write are queued later, from the base
// class's steps.
GetAttributeResourcesOperation::GetAttributeResourcesOperation(std::int32_t idAttribute) : m_idAttribute(idAttribute) {
    queue(new AttributeResourcesSelectQuery(this, idAttribute, m_resources));
}
void GetAttributeResourcesOperation::queueWebRead() {
    queue(new DimAttributesGetResourcesRequest(this, m_idAttribute, m_resources));
}
void GetAttributeResourcesOperation::queueRelationWrite() {
    queue(new AttributeResourcesDeleteQuery(this, m_idAttribute, m_resources));
}

GetItemResourcesOperation::GetItemResourcesOperation(std::int32_t idItem) : m_idItem(idItem) {
    queue(new ItemsResourcesSelectQuery(this, idItem, m_resources));
}
void GetItemResourcesOperation::queueWebRead() { queue(new DimItemsGetResourcesRequest(this, m_idItem, m_resources)); }
void GetItemResourcesOperation::queueRelationWrite() {
    queue(new ItemsResourcesDeleteQuery(this, m_resources, m_idItem));
}

// A relation here is identified by three ids together, so the same three go to the cache read, the
// web read and the write.
GetAttitudeResourcesOperation::GetAttitudeResourcesOperation(std::int32_t idAttitude, std::int32_t idAvatarContext,
                                                             std::int32_t idSex)
    : m_idAttitude(idAttitude), m_idAvatarContext(idAvatarContext), m_idSex(idSex) {
    queue(new AvatarContextAttitudesResourcesSelectQuery(this, idAttitude, idAvatarContext, idSex, m_resources));
}
void GetAttitudeResourcesOperation::queueWebRead() {
    queue(new RelAvatarAttitudeResourcesGetRequest(this, m_idAttitude, m_idAvatarContext, m_idSex, m_resources));
}
void GetAttitudeResourcesOperation::queueRelationWrite() {
    queue(new AvatarContextAttitudesResourcesDeleteQuery(this, m_idAttitude, m_idAvatarContext, m_idSex, m_resources));
}

// Palettes of a relation

void RelationPalettesOperation::queuePaletteResources() {
    // The chain works on copies of the palettes' resources and keeps pointers to them, so this
    // list must stay unchanged while it runs. Call this once per operation, since it appends.
    for (const FKWPalette& palette : m_palettes) m_paletteResources.push_back(palette.resource);
    queueResourceLookups(m_paletteResources);
}

void RelationPalettesOperation::onRequestDone(WorldRequest& request) {
    switch (m_step) {
        case k_paletteWeb:
            // There is no cache read of the relation before this step. A failed or empty web
            // answer queues nothing, so the operation ends and the stored relation is left as it
            // was.
            if (request.succeeded() && !m_palettes.empty()) {
                m_step = k_paletteWrite;
                queueRelationWrite();
            }
            break;
        case k_paletteWrite:
            // The write's outcome is not tested: the palettes are looked up even when the relation
            // could not be stored.
            m_step = k_paletteLookups;
            for (FKWPalette& palette : m_palettes) queue(new PaletteQuery(this, palette, palette.id_palette));
            break;
        case k_paletteLookups:
            // A palette missing from the cache is fetched into the same object and remembered for
            // storing if the fetch succeeds. With three palettes and one miss, three lookups and
            // one fetch finish before the batch closes, then one store runs, then three resource
            // lookups are queued.
            if (auto* lookup = dynamic_cast<PaletteQuery*>(&request); lookup && !request.succeeded()) {
                queue(new DimPalettesGetPaletteRequest(this, lookup->target(), lookup->target().id_palette));
            } else if (auto* fetch = dynamic_cast<DimPalettesGetPaletteRequest*>(&request);
                       fetch && request.succeeded()) {
                m_toStore.push_back(&fetch->target());
            }
            // Tested after the fetch above is queued, so a miss on the last lookup keeps the batch
            // open.
            if (!lastOfBatch()) break;
            if (m_toStore.empty()) {
                // With nothing to store, no finished store would lead to the resources, so they
                // are queued from here.
                queuePaletteResources();
            } else {
                m_step = k_paletteStores;
                for (FKWPalette* palette : m_toStore) queue(new PaletteStore(this, *palette));
            }
            break;
        case k_paletteStores:
            if (lastOfBatch()) queuePaletteResources();
            break;
        default:
            // The chain's end needs no further step, as the relation was written before the
            // palettes were looked up.
            resourceStep(request);
            break;
    }
    WorldOperation::onRequestDone(request);
}

GetAttributePalettesOperation::GetAttributePalettesOperation(std::int32_t idAttribute) : m_idAttribute(idAttribute) {
    queue(new DimAttributesGetPalettesForAttributeRequest(this, idAttribute, m_palettes));
}
void GetAttributePalettesOperation::queueRelationWrite() {
    queue(new AttributePalettesDeleteQuery(this, m_idAttribute, m_palettes));
}

GetItemPalettesOperation::GetItemPalettesOperation(std::int32_t idItem) : m_idItem(idItem) {
    queue(new DimItemsGetPalettesForItemRequest(this, idItem, m_palettes));
}
void GetItemPalettesOperation::queueRelationWrite() { queue(new ItemPalettesDeleteQuery(this, m_palettes, m_idItem)); }

// Attributes of a category

GetAttributesForCategoryOperation::GetAttributesForCategoryOperation(std::int32_t idTypeAttribute, std::int32_t idSex) {
    queue(new DimAttributesGetAttributesForCategoryRequest(this, idTypeAttribute, idSex, m_attributes));
}

void GetAttributesForCategoryOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0) {
        // An empty list queues no lookups, so the operation ends with no attributes.
        if (request.succeeded()) {
            m_step = 1;
            for (FKWAttribute& attribute : m_attributes)
                queue(new AttributeQuery(this, attribute, attribute.id_attribute));
        }
    } else if (m_step == 1) {
        if (auto* lookup = dynamic_cast<AttributeQuery*>(&request); lookup && !request.succeeded()) {
            lookup->target().list_resources.clear();  // the web answer gives them all
            queue(new DimAttributesGetAttributeRequest(this, lookup->target(), lookup->target().id_attribute));
        } else if (auto* fetch = dynamic_cast<DimAttributesGetAttributeRequest*>(&request);
                   fetch && request.succeeded()) {
            m_toStore.push_back(&fetch->target());
        }
        // The pointers in m_toStore lead into m_attributes, which must not change until the stores
        // are done. Failed fetches are not in it and so are not stored.
        if (lastOfBatch() && !m_toStore.empty()) {
            m_step = 2;
            for (FKWAttribute* attribute : m_toStore) queue(new AttributeStore(this, *attribute));
        }
    }
    WorldOperation::onRequestDone(request);
}

// Conversions

namespace {

// The converted id of a finished conversion request; false when it failed.
bool convertedId(WorldRequest& request, std::int32_t& idItem) {
    // A failed request leaves idItem untouched, so the caller's earlier value stands.
    if (!request.succeeded()) return false;
    if (auto* local = dynamic_cast<ItemConversionQuery*>(&request)) idItem = local->m_idItem;
    if (auto* web = dynamic_cast<ItemConversionRequest*>(&request)) idItem = web->m_idItem;
    return true;
}

}  // namespace

ConvertHairOperation::ConvertHairOperation(std::int32_t idItem) : m_idItem(idItem) {
    queue(new ItemConversionQuery(this, idItem));
}

void ConvertHairOperation::onRequestDone(WorldRequest& request) {
    // convertedId runs first because it also records the id. The k_local test limits the web
    // request to a cache miss; without it a failed web request would queue itself again.
    if (!convertedId(request, m_idConverted) && request.m_kind == WorldRequest::k_local)
        queue(new ItemConversionRequest(this, m_idItem));
    WorldOperation::onRequestDone(request);
}

ConvertSilhouetteOperation::ConvertSilhouetteOperation(std::int32_t idItem, std::int32_t idSilhouette)
    : m_idItem(idItem), m_idSilhouette(idSilhouette) {
    queue(new ItemConversionQuery(this, idItem, idSilhouette));
}

void ConvertSilhouetteOperation::onRequestDone(WorldRequest& request) {
    if (!convertedId(request, m_idConverted) && request.m_kind == WorldRequest::k_local)
        queue(new ItemConversionRequest(this, m_idItem, m_idSilhouette));
    WorldOperation::onRequestDone(request);
}

ConvertSkinPaletteOperation::ConvertSkinPaletteOperation(std::int32_t idPalette) : m_idPalette(idPalette) {
    queue(new PalettesSelectQuery(this, idPalette, m_paletteIds));
}

void ConvertSkinPaletteOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0) {
        // Serves both sources: the step stays 0 after a cache miss, so the web's ids arrive here
        // too and are turned into palettes the same way.
        if (request.succeeded()) {
            m_step = 1;
            for (std::int32_t id : m_paletteIds) {
                // The query refers to this element and the later web fetch fills it, so m_palettes
                // must not move its elements as it grows.
                FKWPalette& palette = m_palettes.emplace_back();
                palette.id_palette = id;
                queue(new PaletteQuery(this, palette, id));
            }
        } else if (request.m_kind == WorldRequest::k_local) {
            m_paletteIds.clear();
            queue(new DimItemsConvertSkinPaletteRequest(this, m_idPalette, m_paletteIds));
        }
    } else if (auto* lookup = dynamic_cast<PaletteQuery*>(&request); lookup && !request.succeeded()) {
        // A fetched palette goes into the result, but no store is queued for it here.
        queue(new DimPalettesGetPaletteRequest(this, lookup->target(), lookup->target().id_palette));
    }
    WorldOperation::onRequestDone(request);
}
