// The world operations that read one catalogue record or list: from the local cache first, from
// the web service on a miss, writing what the web returns back to the cache. An item's resource
// files are made present in the data folder: a resource whose row or file is missing is looked
// up on the web, downloaded, and its row stored once its file was verified.
//
// Each operation hands its status and its result to its result callback (set by the world
// service) when its requests have run out. Threads: as every operation (WorldOperation.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldOperation.h"

#include <functional>
#include <list>
#include <map>
#include <vector>

// Makes one resource available: query -> web -> download -> store.
class GetResourceOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, FKWResource& resource)>;

    explicit GetResourceOperation(std::int32_t idResource);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_resource);
    }

    FKWResource m_resource;
    Result m_result;

private:
    std::int32_t m_step = 0;
};

// A record read with its resource files: the record from the cache or the web (steps 0 and 1),
// then one cache lookup per resource (step 2), a web lookup for each miss, the downloads after
// the last lookup (step 3), and a row stored for each verified download after the last one
// (step 4).
class ResourceChainOperation : public WorldOperation {
protected:
    explicit ResourceChainOperation(bool withResources) : m_withResources(withResources) {}
    // Step 2: one lookup per resource of the record (none: the operation ends).
    void queueResourceLookups(std::list<FKWResource>& resources);
    // Steps 2 to 4 for a finished request; true when the chain has run out (the last request
    // of its final batch finished and nothing more of it is queued).
    bool resourceStep(WorldRequest& request);

    std::int32_t m_step = 0;
    bool m_withResources;

private:
    std::vector<FKWResource*> m_toDownload;
    std::map<const WorldRequest*, FKWResource*> m_downloads;  // download -> its resource
    std::vector<FKWResource*> m_verified;  // downloads whose size and MD5 were right
};

class GetItemOperation : public ResourceChainOperation {
public:
    using Result = std::function<void(std::int32_t& status, FKWItem& item)>;

    GetItemOperation(std::int32_t idItem, bool withResources);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_item);
    }

    FKWItem m_item;
    Result m_result;
};

class GetAttributeOperation : public ResourceChainOperation {
public:
    using Result = std::function<void(std::int32_t& status, FKWAttribute& attribute)>;

    GetAttributeOperation(std::int32_t idAttribute, bool withResources);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_attribute);
    }

    FKWAttribute m_attribute;
    Result m_result;
};

class GetPaletteOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, FKWPalette& palette)>;

    explicit GetPaletteOperation(std::int32_t idPalette);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_palette);
    }

    FKWPalette m_palette;
    Result m_result;

private:
    std::int32_t m_step = 0;
};

class GetDefaultItemOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t& idItem)>;

    GetDefaultItemOperation(std::int32_t idSex, std::int32_t idGame, std::int32_t idTypeDefault, bool inventory);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_idItem);
    }

    std::int32_t m_idItem = -1;
    Result m_result;

private:
    std::int32_t m_step = 0;
    std::int32_t m_idSex, m_idGame, m_idTypeDefault;
    bool m_inventory;
};

class GetDefaultAttributeOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t& idAttribute)>;

    GetDefaultAttributeOperation(std::int32_t idSex, std::int32_t idGame, std::int32_t idTypeDefault);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_idAttribute);
    }

    std::int32_t m_idAttribute = -1;
    Result m_result;

private:
    std::int32_t m_step = 0;
    std::int32_t m_idSex, m_idGame, m_idTypeDefault;
};

class GetDefaultResourceOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::int32_t& idResource)>;

    GetDefaultResourceOperation(std::int32_t idGame, std::int32_t idTypeDefault);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_idResource);
    }

    std::int32_t m_idResource = -1;
    Result m_result;

private:
    std::int32_t m_step = 0;
    std::int32_t m_idGame;
    std::int32_t m_idTypeDefault;
};

class GetSilhouettesOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::list<FKWSilhouette>& silhouettes)>;

    GetSilhouettesOperation();
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_silhouettes);
    }

    std::list<FKWSilhouette> m_silhouettes;
    Result m_result;

private:
    std::int32_t m_step = 0;
};

class GetLocationOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, FKWLocation& location)>;

    explicit GetLocationOperation(std::int32_t idLocation);
    void onRequestDone(WorldRequest& request) override;
    void finish() override {
        if (m_result) m_result(m_status, m_location);
    }

    FKWLocation m_location;
    Result m_result;

private:
    std::int32_t m_step = 0;
    std::int32_t m_idLocation;
    std::list<FKWLocation> m_fetched;
};

class GetLocationsOperation : public WorldOperation {
public:
    using Result = std::function<void(std::int32_t& status, std::list<FKWLocation>& locations)>;

    GetLocationsOperation();
    void finish() override {
        if (m_result) m_result(m_status, m_locations);
    }

    std::list<FKWLocation> m_locations;
    Result m_result;
};
