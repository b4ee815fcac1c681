// FScreenModule: mounts the asset archive and its update archives at start, reads the target file
// "GWTarget", and serves the screen service: it reads the screen file "GWScreen" of a numbered
// folder, creates the texts and assets that the file lists (assets by record kind through the
// asset factory), hands the rest of the file to the screen that owns the folder (its cameras and
// its widget tree, whose widgets the widget factory makes by type hash) and keeps every loaded
// object in its object table. Folders are reference counted: their objects stay in the table
// until the last user unloads the folder.
//
// Threads: start on the thread that starts the modules; the service from one thread at a time
// (the application thread).
#pragma once

#include "Graph/FScreenObjectTable.h"
#include "Graph/FWidgetFactory.h"
#include "Images/FAsset.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Core/FModule.h"
#include "Utilities/FMakerRegistry.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <vector>

class FScreen;

// Makes the asset objects of screen-file records by record kind. The engine registers its own
// kinds (raw data 0, image 3, button skin 6, video 7); the other kinds' owners add theirs.
class FAssetFactory : public FMakerRegistry<std::int16_t, FAssetRef> {};

// Registers the engine's asset kinds.
void registerEngineAssets(FAssetFactory& factory);

// The screen service (the screen slot). The application thread.
class FScreenService : public FEngineInterface {
public:
    FScreenService() : FEngineInterface(FEngine::k_slotScreens) {}

    // The module's object table; valid for the module's life.
    virtual ScreenObjectTable* getObjectTable() = 0;
    // Reads the folder's screen file in a language (-1: the first string of every text). A new
    // load counts the folder and records the keys it enters; a load of a loaded folder enters
    // nothing new; a reload neither counts nor records, reads no owner part and replaces the texts
    // and languages of the folder's own objects. The owner (or null) reads the owner part.
    // A reload's texts move into the holders their sharers keep at the scene's next drain, on
    // its draining thread (at once without a scene, or on that thread); widgets that lay the
    // texts out do so again after that, through calls queued behind it.
    virtual void loadScreenFolder(FScreen* owner, std::int32_t folder, std::int32_t expectedCount,
                                  std::int32_t language, bool reload) = 0;
    // Drops one load of the folder; the last drops its objects from the table. A folder that is
    // not loaded is ignored (logged).
    virtual void unloadScreenFolder(std::int32_t folder) = 0;
    // The factories the screen files' records are made by; the game registers its kinds and
    // widget types on them before the first screen loads.
    virtual FWidgetFactory& widgetFactory() = 0;
    virtual FAssetFactory& assetFactory() = 0;
};

class FScreenModule : public FModule {
public:
    // The mount priority of the asset archive.
    static constexpr std::int32_t k_assetArchivePriority = 6;
    // Longest target name of "GWTarget", in bytes.
    static constexpr std::uint32_t k_maximumTargetBytes = 511;

    // Main thread. Publishes the screen service; the engine's widget and asset kinds are
    // registered.
    FScreenModule();
    ~FScreenModule() override;

    int startGroup() const override { return 15; }
    // Mounts the archives and reads "GWTarget" into the engine's target name. Raises the
    // missing-file error "Asset Archive" when no single asset archive is found.
    void start() override;

    FScreenService& service() { return m_service; }
    // loadScreenFolder over an open screen file (the service opens the folder's "GWScreen").
    void loadScreenFolderFrom(FInStreambuf& in, FScreen* owner, std::int32_t folder, std::int32_t expectedCount,
                              std::int32_t language, bool reload);

    // The index of the user-interface language for archive names: German 3, Spanish 4, French 1,
    // Italian 2, anything else 0 (from the low 8 bits of a Windows language id).
    static std::int32_t languageFromUi(std::uint16_t languageId);
    // "005" for folder 5: the number with at least three digits.
    static FString folderName(std::int32_t folder);

private:
    class Service : public FScreenService {
    public:
        explicit Service(FScreenModule& module) : m_module(module) {}
        ScreenObjectTable* getObjectTable() override { return &m_module.m_table; }
        void loadScreenFolder(FScreen* owner, std::int32_t folder, std::int32_t expectedCount, std::int32_t language,
                              bool reload) override;
        void unloadScreenFolder(std::int32_t folder) override;
        FWidgetFactory& widgetFactory() override { return m_module.m_widgets; }
        FAssetFactory& assetFactory() override { return m_module.m_assets; }

    private:
        FScreenModule& m_module;
    };

    struct Load;
    void readScreenFile(Load& load, FInStreambuf& in);
    void readText(Load& load, FInStreambuf& in, std::int32_t record);
    void readAsset(Load& load, FInStreambuf& in, std::int32_t record, std::int16_t kind);
    bool ownsKey(std::int32_t folder, std::int32_t key) const;

    Service m_service{*this};
    std::list<FSharedPtr<FFileArchive>> m_archives;
    std::vector<std::int32_t> m_counters;
    std::vector<std::vector<std::int32_t>> m_keyLists;
    ScreenObjectTable m_table;
    FWidgetFactory m_widgets;
    FAssetFactory m_assets;
};
