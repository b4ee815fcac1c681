/*
 * Catalogue reads that ask the local cache first and turn to the web service when that lookup
 * fails, then queue a cache update from a successful web answer; the full location list goes
 * straight to the web. A constructor queues the first request, and onRequestDone works as a small
 * state machine in which m_step, with the request's kind or type, tells which answer has arrived
 * and what follows. Follow-ups are queued before the request is passed on to
 * WorldOperation::onRequestDone. Item and attribute reads can continue through
 * ResourceChainOperation, which handles the resources their record lists.
 */
#include "World/Operations/WorldCatalogueOperations.h"

#include "World/Requests/AttributeRequests.h"
#include "World/Requests/DefaultRequests.h"
#include "World/Requests/ItemRequests.h"
#include "World/Requests/LocationRequests.h"
#include "World/Requests/PaletteRequests.h"
#include "World/Requests/ResourceRequests.h"
#include "World/Requests/SilhouetteRequests.h"

namespace {

// Item and attribute reads are still at step 0 when the web answer arrives, so the step alone
// cannot tell it from the cache's answer.
bool isLocal(const WorldRequest& request) { return request.m_kind == WorldRequest::k_local; }

}  // namespace

// One resource

GetResourceOperation::GetResourceOperation(std::int32_t idResource) {
    queue(new ResourceQuery(this, m_resource, idResource));
}

// A cache hit queues nothing more. A miss runs fetch, download and store in turn, each queued only
// if the one before succeeded, so a failed download never reaches the store.
void GetResourceOperation::onRequestDone(WorldRequest& request) {
    switch (m_step) {
        case 0:
            if (!request.succeeded()) {
                m_step = 1;
                // The id is read back from m_resource, the only place this operation has it, so
                // the failed lookup must have left it there.
                queue(new DimResourcesGetResourceRequest(this, m_resource, m_resource.id_resource));
            }
            break;
        case 1:
            if (request.succeeded()) {
                m_step = 2;
                queue(new ResourceDownload(this, m_resource));
            }
            break;
        case 2:
            if (request.succeeded()) {
                m_step = 3;
                queue(new ResourceStore(this, m_resource));
            }
            break;
        default:
            break;
    }
    WorldOperation::onRequestDone(request);
}

// Records with their resource files

void ResourceChainOperation::queueResourceLookups(std::list<FKWResource>& resources) {
    // Steps 0 and 1 belong to the derived operation; the chain owns 2 to 4. The requests work on
    // the list's own elements, so the list must not be cleared or replaced until the chain is
    // over.
    m_step = 2;
    for (FKWResource& resource : resources) queue(new ResourceQuery(this, resource, resource.id_resource));
}

// Returns true once the chain is over: nothing to download, no file verified, or the last store
// done. Example: of resources A, B and C, A is cached, B is fetched and C's fetch fails. Only B is
// downloaded at step 3, and if that succeeds only B is stored at step 4.
bool ResourceChainOperation::resourceStep(WorldRequest& request) {
    if (m_step == 2) {
        // A lookup that succeeded matches neither branch, as a cached resource needs no download.
        // A failed fetch is dropped the same way, without stopping the others.
        if (auto* lookup = dynamic_cast<ResourceQuery*>(&request); lookup && !request.succeeded()) {
            queue(new DimResourcesGetResourceRequest(this, lookup->target(), lookup->target().id_resource));
        } else if (auto* fetch = dynamic_cast<DimResourcesGetResourceRequest*>(&request);
                   fetch && request.succeeded()) {
            m_toDownload.push_back(&fetch->target());
        }
        // Asked only after a missed lookup has queued its fetch, so that lookups and fetches count
        // as one batch and the downloads start when both are through.
        if (!lastOfBatch()) return false;
        if (m_toDownload.empty()) return true;
        m_step = 3;
        // Keyed by the request's address, because step 3 receives a plain WorldRequest and needs
        // to find the resource it was downloading.
        for (FKWResource* resource : m_toDownload)
            m_downloads[&queue(new ResourceDownload(this, *resource))] = resource;
        return false;
    }
    if (m_step == 3) {
        // Only a verified file makes its row. A failed one's row would only be found without its
        // file and deleted by the next lookup; and with no file verified, nothing is stored and an
        // item or attribute read ends with the download's failure, not with a store's success.
        if (request.succeeded()) {
            const auto found = m_downloads.find(&request);
            if (found != m_downloads.end()) m_verified.push_back(found->second);
        }
        if (!lastOfBatch()) return false;
        m_step = 4;
        for (FKWResource* resource : m_verified) queue(new ResourceStore(this, *resource));
        // With nothing verified no store was queued, so no later call would come to report the
        // end; it is reported here.
        return m_verified.empty();
    }
    return m_step == 4 && lastOfBatch();
}

GetItemOperation::GetItemOperation(std::int32_t idItem, bool withResources) : ResourceChainOperation(withResources) {
    queue(new ItemQuery(this, m_item, idItem));
}

// A cache hit goes from step 0 straight to the resource lookups at step 2; a web answer passes
// through step 1 to store the item first. A failed web answer falls to the last branch, where
// resourceStep does nothing at step 0.
void GetItemOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0 && isLocal(request)) {
        if (!request.succeeded()) {
            queue(new DimItemsGetItemRequest(this, m_item, m_item.id_item));
        } else if (m_withResources) {
            queueResourceLookups(m_item.list_resources);
        }
    } else if (m_step == 0 && request.succeeded()) {
        m_step = 1;
        queue(new ItemsReplaceQuery(this, m_item));
    } else if (m_step == 1) {
        // Runs whether or not the item could be stored: the record is already in memory, and its
        // resources are still wanted.
        if (m_withResources) queueResourceLookups(m_item.list_resources);
    } else {
        resourceStep(request);
    }
    WorldOperation::onRequestDone(request);
}

GetAttributeOperation::GetAttributeOperation(std::int32_t idAttribute, bool withResources)
    : ResourceChainOperation(withResources) {
    queue(new AttributeQuery(this, m_attribute, idAttribute));
}

// Same path as GetItemOperation: cache, web, store, then the resources if asked for.
void GetAttributeOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0 && isLocal(request)) {
        if (!request.succeeded()) {
            m_attribute.list_resources.clear();  // the web answer gives them all
            queue(new DimAttributesGetAttributeRequest(this, m_attribute, m_attribute.id_attribute));
        } else if (m_withResources) {
            queueResourceLookups(m_attribute.list_resources);
        }
    } else if (m_step == 0 && request.succeeded()) {
        m_step = 1;
        queue(new AttributeStore(this, m_attribute));
    } else if (m_step == 1) {
        if (m_withResources) queueResourceLookups(m_attribute.list_resources);
    } else {
        resourceStep(request);
    }
    WorldOperation::onRequestDone(request);
}

// One palette

GetPaletteOperation::GetPaletteOperation(std::int32_t idPalette) {
    queue(new PaletteQuery(this, m_palette, idPalette));
}

// The step moves on when a follow-up is queued, so at step 1 the request is the web answer. If
// that fails, nothing is stored.
void GetPaletteOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0 && !request.succeeded()) {
        m_step = 1;
        queue(new DimPalettesGetPaletteRequest(this, m_palette, m_palette.id_palette));
    } else if (m_step == 1 && request.succeeded()) {
        m_step = 2;
        queue(new PaletteStore(this, m_palette));
    }
    WorldOperation::onRequestDone(request);
}

// The default item

GetDefaultItemOperation::GetDefaultItemOperation(std::int32_t idSex, std::int32_t idGame, std::int32_t idTypeDefault,
                                                 bool inventory)
    : m_idSex(idSex), m_idGame(idGame), m_idTypeDefault(idTypeDefault), m_inventory(inventory) {
    queue(new DefaultItemsSelectQuery(this, idSex, idGame, idTypeDefault, inventory));
}

// Both the cache's and the web's answer arrive at step 0 and are told apart by their type. When
// both fail, m_idItem stays as constructed.
void GetDefaultItemOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0) {
        if (auto* local = dynamic_cast<DefaultItemsSelectQuery*>(&request)) {
            if (request.succeeded()) {
                m_idItem = local->m_result;
            } else {
                queue(new DimDefaultItemsGetRequest(this, m_idSex, m_idGame, m_idTypeDefault, m_inventory));
            }
        } else if (auto* web = dynamic_cast<DimDefaultItemsGetRequest*>(&request); web && request.succeeded()) {
            m_idItem = web->m_result;
            // No default known to the service: nothing to cache (a row of -1 would answer for ever).
            if (m_idItem != -1) queue(new DefaultItemsInsertQuery(this, m_idSex, m_idGame, m_idItem, m_inventory));
            // Set even when nothing is inserted: the web has answered, and the insert's own
            // completion needs no handling.
            m_step = 1;
        }
    }
    WorldOperation::onRequestDone(request);
}

// The default attribute

GetDefaultAttributeOperation::GetDefaultAttributeOperation(std::int32_t idSex, std::int32_t idGame,
                                                           std::int32_t idTypeDefault)
    : m_idSex(idSex), m_idGame(idGame), m_idTypeDefault(idTypeDefault) {
    queue(new DefaultAttributesSelectQuery(this, idSex, idGame));
}

void GetDefaultAttributeOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0) {
        if (auto* local = dynamic_cast<DefaultAttributesSelectQuery*>(&request)) {
            if (request.succeeded()) {
                m_idAttribute = local->m_result;
            } else {
                queue(new DimDefaultAttributesGetRequest(this, m_idSex, m_idGame, m_idTypeDefault));
            }
        } else if (auto* web = dynamic_cast<DimDefaultAttributesGetRequest*>(&request); web && request.succeeded()) {
            m_idAttribute = web->m_result;
            // No default known to the service: nothing to cache (a row of -1 would answer for ever).
            if (m_idAttribute != -1) queue(new DefaultAttributesInsertQuery(this, m_idSex, m_idGame, m_idAttribute));
            m_step = 1;
        }
    }
    WorldOperation::onRequestDone(request);
}

// The default resource of a kind

GetDefaultResourceOperation::GetDefaultResourceOperation(std::int32_t idGame, std::int32_t idTypeDefault)
    : m_idGame(idGame), m_idTypeDefault(idTypeDefault) {
    queue(new DefaultResourcesSelectQuery(this, idGame, idTypeDefault));
}

void GetDefaultResourceOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0) {
        if (auto* local = dynamic_cast<DefaultResourcesSelectQuery*>(&request)) {
            if (request.succeeded()) {
                m_idResource = local->m_result;
            } else {
                queue(new DimDefaultResourcesGetRequest(this, m_idGame, m_idTypeDefault));
            }
        } else if (auto* web = dynamic_cast<DimDefaultResourcesGetRequest*>(&request); web && request.succeeded()) {
            m_idResource = web->m_result;
            queue(new DefaultResourcesInsertQuery(this, m_idGame, m_idTypeDefault, m_idResource));
            m_step = 1;
        }
    }
    WorldOperation::onRequestDone(request);
}

// Silhouettes

GetSilhouettesOperation::GetSilhouettesOperation() { queue(new SilhouettesSelectQuery(this)); }

// The cached list is taken whole or not at all; a failed lookup replaces it with the web's list.
void GetSilhouettesOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0) {
        if (auto* local = dynamic_cast<SilhouettesSelectQuery*>(&request)) {
            if (request.succeeded()) {
                m_silhouettes = local->m_silhouettes;
            } else {
                queue(new DimSilhouettesGetListRequest(this));
            }
        } else if (auto* web = dynamic_cast<DimSilhouettesGetListRequest*>(&request); web && request.succeeded()) {
            m_silhouettes = web->m_silhouettes;
            queue(new SilhouettesDeleteQuery(this, m_silhouettes));
            m_step = 1;
        }
    }
    WorldOperation::onRequestDone(request);
}

// Locations

GetLocationOperation::GetLocationOperation(std::int32_t idLocation) : m_idLocation(idLocation) {
    queue(new LocationQuery(this, m_location, idLocation));
}

// The web request takes no id and fills m_fetched with a list, from which the wanted location is
// picked. With id 7 and a list of 3, 7 and 9, the second is copied and the loop stops, but all
// three go to the store. If the id is not in the list, m_location stays as the lookup left it.
void GetLocationOperation::onRequestDone(WorldRequest& request) {
    if (m_step == 0 && !request.succeeded()) {
        queue(new DimLocationsGetRequest(this, m_fetched));
        m_step = 1;
    } else if (m_step == 1 && request.succeeded()) {
        for (const FKWLocation& location : m_fetched) {
            if (location.id_location == m_idLocation) {
                m_location = location;
                break;
            }
        }
        queue(new LocationsStore(this, m_fetched));
        m_step = 2;
    }
    WorldOperation::onRequestDone(request);
}

// Neither reads nor fills the cache here, unlike GetLocationOperation.
GetLocationsOperation::GetLocationsOperation() { queue(new DimLocationsGetRequest(this, m_locations)); }
