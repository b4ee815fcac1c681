// Asset loader modules. Every asset kind has a loader service in its own engine slot; an asset
// keeps a pointer to its loader and, when it loads, hands itself to the loader's decode. A loader
// module is an FModule that owns one loader service; it keeps no other state, and every
// operation works on the asset handed to it, on the calling thread.
//
// The loader operations, in order: decode (asset); loadFromStream (handle, stream result);
// loadFromFile (handle, file name); attach (asset, listed file); loadFromEntry (handle, listed
// file); three operations that take a text and do nothing with it (no loader of this engine
// loads by text). The handle operations make a new asset of the loader's kind when the handle
// is empty and otherwise use the asset it holds, make this loader the asset's loader and attach
// the source; the asset then loads at once unless its load flags defer it.
//
// The image loaders (JPEG, J32, PNG) are ImageAssetLoader modules that differ in their decode;
// the video loaders are VideoAssetLoader modules.
#pragma once

#include "Graph/FDataAsset.h"
#include "Graph/FVideoAsset.h"
#include "Images/FAsset.h"
#include "Images/FImage.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Core/FModule.h"
#include "Utilities/FDebug.h"

// What every asset sees of its loader. Any thread; a decode runs under the asset's lock.
class FAssetLoaderService : public FEngineInterface, public FAssetLoaderInterface {
public:
    explicit FAssetLoaderService(FEngine::Slot slot) : FEngineInterface(slot) {}

    // decode (FAssetLoaderInterface) raises for an asset of another kind.
    // Makes this the asset's loader and loads the asset from a listed file.
    virtual void attach(FAsset& asset, const FFilePtr& entry) = 0;
    virtual void unusedText1(FString text) = 0;
    virtual void unusedText2(FString text) = 0;
    virtual void unusedText3(FString text) = 0;
};

// The loader service of one asset kind, with the operations that make assets of that kind.
template <class Asset>
class FAssetLoaderOf : public FAssetLoaderService {
public:
    using FAssetLoaderService::FAssetLoaderService;

    // The asset takes `stream` (an asynchronous result of an input stream) as its source.
    virtual void loadFromStream(FSharedPtr<Asset>& handle, const FInStreamPtr& stream) = 0;
    // The asset's source is the named file, opened through the file system.
    virtual void loadFromFile(FSharedPtr<Asset>& handle, const FString& name) = 0;
    // The asset's source is the listed file, opened through the file system.
    virtual void loadFromEntry(FSharedPtr<Asset>& handle, const FFilePtr& entry) = 0;
};

// A loader module for `Asset`: publishes its loader service in `slot` for its whole life. The
// service's decode calls the most derived module's decodeAsset, so every loader module withdraws
// the service first thing in its own destructor (withdrawService): a decode under way on
// another thread finishes on a whole module, and later ones find no loader.
template <class Asset>
class FAssetLoader : public FModule {
public:
    // Main thread.
    FAssetLoader(FEngine::Slot slot, int startGroup) : m_service(*this, slot), m_startGroup(startGroup) {}

    int startGroup() const override { return m_startGroup; }

    FAssetLoaderOf<Asset>& service() { return m_service; }

protected:
    // Main thread, first thing in the destructor of the most derived loader module.
    void withdrawService() { m_service.withdraw(); }

    // The kind's decode of `asset`'s source stream. The calling thread, under the asset's lock.
    virtual void decodeAsset(Asset& asset) = 0;

private:
    class Service : public FAssetLoaderOf<Asset> {
    public:
        Service(FAssetLoader& module, FEngine::Slot slot) : FAssetLoaderOf<Asset>(slot), m_module(module) {}

        void decode(FAsset& asset) override {
            m_module.m_tracked = 1;
            auto* typed = dynamic_cast<Asset*>(&asset);
            if (!typed) F_RAISE(3, "An asset of another kind was handed to a loader");
            m_module.decodeAsset(*typed);
        }
        void loadFromStream(FSharedPtr<Asset>& handle, const FInStreamPtr& stream) override {
            adopt(handle).setSource(stream);
        }
        void loadFromFile(FSharedPtr<Asset>& handle, const FString& name) override { adopt(handle).loadFromFile(name); }
        void attach(FAsset& asset, const FFilePtr& entry) override {
            asset.setLoader(this);
            asset.loadFromEntry(entry);
        }
        void loadFromEntry(FSharedPtr<Asset>& handle, const FFilePtr& entry) override {
            adopt(handle).loadFromEntry(entry);
        }
        void unusedText1(FString) override {}
        void unusedText2(FString) override {}
        void unusedText3(FString) override {}

    private:
        // The asset of `handle` (a new one when it holds none), with this as its loader.
        Asset& adopt(FSharedPtr<Asset>& handle) {
            if (!handle) handle = makeSharedPtr<Asset>();
            if (!handle) throw std::bad_alloc();
            handle->setLoader(this);
            return *handle;
        }

        FAssetLoader& m_module;
    };

    Service m_service;
    int m_startGroup;
};

using FDataLoaderService = FAssetLoaderOf<FDataAsset>;
using FImageLoaderService = FAssetLoaderOf<FImage>;
using FVideoLoaderService = FAssetLoaderOf<FVideoAsset>;

// The JPEG, J32 and PNG image loaders (start group 9). A JPEG or PNG image may be followed by
// a 16-byte placement trailer, read whenever more than 15 bytes follow its data.
class ImageAssetLoader : public FAssetLoader<FImage> {
public:
    enum Kind { k_jpeg, k_j32, k_png };

    // Main thread. Publishes the loader in the slot of its kind.
    explicit ImageAssetLoader(Kind kind);
    ~ImageAssetLoader() override { withdrawService(); }

    Kind kind() const { return m_kind; }

protected:
    void decodeAsset(FImage& image) override;

private:
    Kind m_kind;
};

// A video loader (start group 10): its decode lets the video choose its player by the file's
// extension and opens it.
class VideoAssetLoader : public FAssetLoader<FVideoAsset> {
public:
    // Main thread. `slot` is the video loader slot or the second video loader slot.
    explicit VideoAssetLoader(FEngine::Slot slot) : FAssetLoader(slot, 10) {}
    ~VideoAssetLoader() override { withdrawService(); }

protected:
    void decodeAsset(FVideoAsset& video) override;
};

// The raw-data loader (start group 9, the raw-data slot): its decode reads the whole source
// stream into one block of the engine heap and gives it to the data asset.
class AssetLoader : public FAssetLoader<FDataAsset> {
public:
    // Main thread.
    AssetLoader() : FAssetLoader(FEngine::k_slotLoaderRawData, 9) {}
    ~AssetLoader() override { withdrawService(); }

protected:
    void decodeAsset(FDataAsset& asset) override;
};
