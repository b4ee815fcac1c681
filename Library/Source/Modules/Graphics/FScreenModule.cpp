/*
 * Mounts the asset archives at start and fills one shared object table from the screen files of
 * numbered folders. A folder load opens the folder's file, enters its text and asset records in
 * the table and, for a first or repeated load with an owner, reads the screen itself from the rest
 * of the same stream. Each folder has a use counter and a list of the ids it named; the unload
 * that brings the counter to zero erases those ids. A reload touches neither: it switches the
 * language of the folder's assets and swaps new texts into the handles already shared.
 */
#include "Modules/Graphics/FScreenModule.h"

#include "Graph/FButtonSkin.h"
#include "Graph/FDataAsset.h"
#include "Graph/FFont.h"
#include "Graph/FScreen.h"
#include "Graph/FVideoAsset.h"
#include "Images/FImage.h"
#include "Utilities/FCallQueueService.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformServices.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// In a namespace of its own, not the anonymous one: a folder load (FScreenModule::Load) holds one.
namespace screenmodule {

// The texts of a language reload, each beside the shared text it replaces. Run on the scene's
// draining thread, between frames: each new text moves into the shared holder, so every sharer
// of the handle (captions, labels, layouts) sees it, and the former text, now in the new text's
// holder, is released there when the record goes, where nothing draws it any more.
struct TextExchange {
    std::vector<std::pair<FSharedPtr<FString>, FSharedPtr<FString>>> texts;  // shared, replacement

    void call() {
        for (auto& [shared, replacement] : texts) FSharedPtrHolder::swapObjects(shared.holder(), replacement.holder());
    }
};

}  // namespace screenmodule

using screenmodule::TextExchange;

namespace {

constexpr std::uint32_t k_screenSignature = 0x47575363;  // "GWSc"
constexpr std::int32_t k_screenVersion = 21;
// Texts have no entry in registerEngineAssets; readScreenFile branches on this kind before the
// asset factory is asked.
constexpr std::int16_t k_textKind = 5;

// The file system, held for one call.
struct FileSystemUse : FServiceUse<FFileSystemService> {
    FileSystemUse() : FServiceUse(FEngine::k_slotFileSystem) {
        // Raising here lets the callers use the service without testing for null.
        if (!get()) F_RAISE(3, "No file system service");
    }
};

FInStreamPtr openByName(const FString& name) {
    const auto result = makeAsyncResult<FInStreambuf>();
    // The service is held by a temporary that ends with this statement, so it is no longer in use
    // while the wait below blocks.
    FileSystemUse()->open(result, name);
    if (!FAsyncResult::wait(result)) F_RAISE(15, "Could not find file " << name);
    return result;
}

// The drawing thread reads the texts every frame: the exchange waits for the next drain, unless
// no scene drains a queue or this is its draining thread.
void exchangeTexts(TextExchange exchange) {
    // Only a reload collects texts, so other loads leave here.
    if (exchange.texts.empty()) return;
    {
        // The block ends the use of the queue service before the exchange runs in place below.
        const FCallQueueUse queue;
        if (queue && !queue->isDrainingThread()) {
            queue->post<TextExchange>(nullptr, std::move(exchange));
            queue.service()->requestFlush();
            return;
        }
    }
    exchange.call();
}

}  // namespace

// The numbers are the kinds stored in the screen files: readAsset passes a record's kind straight
// to the factory and raises when it gets no asset back. Changing a number here changes how
// existing files are read.
void registerEngineAssets(FAssetFactory& factory) {
    factory.registerType(0, &FAssetFactory::make<FDataAsset>);
    factory.registerType(1, &FAssetFactory::make<FFont>);
    factory.registerType(3, &FAssetFactory::make<FImage>);
    factory.registerType(6, &FAssetFactory::make<FButtonSkin>);
    factory.registerType(7, &FAssetFactory::make<FVideoAsset>);
}

// One folder load in progress.
struct FScreenModule::Load {
    std::int32_t folder = 0;
    // Index of the string to take from each text record; -1 takes the first one.
    std::int32_t language = -1;
    bool reload = false;
    // Set when the folder's counter was above zero before this load: the records are then read to
    // advance the stream, but assets are not entered again.
    bool alreadyLoaded = false;
    // Points at the folder's list in m_keyLists or at a local of loadScreenFolderFrom, so it is
    // valid only during that call and while m_keyLists is not resized.
    std::vector<std::int32_t>* keys = nullptr;
    TextExchange replaced;  // a reload's new texts
};

FScreenModule::FScreenModule() {
    registerEngineWidgets(m_widgets);
    registerEngineAssets(m_assets);
    m_table.m_widgetFactory = &m_widgets;
}

FScreenModule::~FScreenModule() {
    // The table's objects go first, while the archives mounted by start are still held.
    m_table.clear();
    m_keyLists.clear();
    m_counters.clear();
    m_archives.clear();
}

// Only the low byte decides: 0x0407 and 0x0C07 both give 7 and so language 3, while 0x0409 matches
// no case and gives 0. start turns the result into the suffix of the archive names it looks for.
std::int32_t FScreenModule::languageFromUi(std::uint16_t languageId) {
    switch (languageId & 0xFF) {
        case 7:
            return 3;
        case 10:
            return 4;
        case 12:
            return 1;
        case 16:
            return 2;
        default:
            return 0;
    }
}

// Three digits are the minimum, not a limit: 7 becomes "007" and 1234 stays "1234". The buffer has
// room for the longest 32-bit value with its sign.
FString FScreenModule::folderName(std::int32_t folder) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", folder);
    return FString::fromUtf8(digits);
}

// Finds exactly one asset archive, adds the update archives, mounts them all and then reads the
// target name through the same file system.
void FScreenModule::start() {
    const FileSystemUse files;  // start: main thread
    const FString product = u"Glintmoor";
    const FString executable = executableName();
    const FString suffix = u"_" + FString::fromUtf8(std::to_string(languageFromUi(GetUserDefaultUILanguage())));

    FFileSet found;
    // The order is the precedence: the first name that lists anything ends the search, so an
    // archive for the user's language wins over the plain one, and the product's name over the
    // executable's.
    const FString archiveNames[] = {product + suffix + u".zip", product + u".zip", executable + suffix + u".zip",
                                    executable + u".zip"};
    for (const FString& name : archiveNames) {
        files->list(found, name);
        if (found.empty()) continue;
        for (const FFilePtr& entry : found) entry->m_priority = k_assetArchivePriority;
        break;
    }
    // Raises both when no name matched and when the matching name listed several files.
    if (found.size() != 1) F_RAISE(15, "Asset Archive");

    const FString updatePatterns[] = {u"Update" + suffix + u".u*", FString(u"Update.u*")};
    for (const FString& pattern : updatePatterns) {
        FFileSet updates;
        files->list(updates, pattern);
        for (const FFilePtr& entry : updates) {
            // Only ".u" and two characters give an update its priority; others are not mounted.
            const std::optional<std::int32_t> priority = updateArchivePriority(entry->m_extension);
            if (!priority) continue;
            entry->m_priority = *priority;
            found.insert(entry);
        }
        // The asset archive is already in the set, so a size of 2 means that at least one update
        // was accepted. The plain pattern is tried only when the language's pattern gave none.
        if (found.size() >= 2) break;
    }
    for (const FFilePtr& entry : found) {
        const auto archive = FSharedPtr<FFileArchive>::empty();
        files->mount(archive, entry);
        m_archives.push_back(archive);
    }

    const FInStreamPtr target = openByName(u"GWTarget");
    FInStreambuf& in = *FAsyncResult::wait(target);
    // These two values are read to move the stream on to the name's length; they are not checked.
    in.readU32();
    in.readU8();
    const std::uint32_t length = in.readU32();
    // Checked before the string is allocated, so a damaged length cannot ask for gigabytes.
    if (length > k_maximumTargetBytes)
        F_RAISE(9, "GWTarget: a target name of " << length << " bytes (at most " << k_maximumTargetBytes << ")");
    std::string name(length, '\0');
    for (char& c : name) c = static_cast<char>(in.readU8());
    // Cuts at the first null character: five bytes "abc" and two nulls become "abc". Without a
    // null, find returns npos and the minimum keeps the full size.
    name.resize(std::min(name.size(), name.find('\0')));
    if (FEngine* engine = getEngine()) FString::assignUtf8(engine->m_targetName, name.c_str());
}

// A folder owns an id when its list names it, so several folders can own the same one. A folder
// outside the lists owns nothing, which lets a reload ask about folders that were not loaded.
bool FScreenModule::ownsKey(std::int32_t folder, std::int32_t key) const {
    if (folder < 0 || static_cast<std::size_t>(folder) >= m_keyLists.size()) return false;
    const std::vector<std::int32_t>& keys = m_keyLists[folder];
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void FScreenModule::Service::loadScreenFolder(FScreen* owner, std::int32_t folder, std::int32_t expectedCount,
                                              std::int32_t language, bool reload) {
    if (folder < 0) F_RAISE(9, "Screen folder " << folder << " does not exist");
    // The handle stays in this scope because the reader below gets just a reference to the stream.
    const FInStreamPtr file = openByName(folderName(folder) + u"/GWScreen");
    m_module.loadScreenFolderFrom(*FAsyncResult::wait(file), owner, folder, expectedCount, language, reload);
}

void FScreenModule::loadScreenFolderFrom(FInStreambuf& in, FScreen* owner, std::int32_t folder,
                                         std::int32_t expectedCount, std::int32_t language, bool reload) {
    if (folder < 0) F_RAISE(9, "Screen folder " << folder << " does not exist");
    Load load;
    load.folder = folder;
    load.language = language;
    load.reload = reload;
    const auto index = static_cast<std::size_t>(folder);
    if (!reload) {
        // Both vectors grow together and keep one entry per folder: loading folder 5 first makes
        // six, with counters of 0.
        if (m_counters.size() <= index) {
            m_counters.resize(index + 1, 0);
            m_keyLists.resize(index + 1);
        } else {
            load.alreadyLoaded = m_counters[index] > 0;
        }
        ++m_counters[index];
    }
    std::vector<std::int32_t> temporary;
    // A repeated load or a reload collects into the temporary list, otherwise the folder's list
    // would name its ids twice.
    load.keys = (load.alreadyLoaded || reload || index >= m_keyLists.size()) ? &temporary : &m_keyLists[index];
    // The expected count only sizes the reservation; a negative one counts as 0.
    if (!reload) load.keys->reserve(load.keys->size() + static_cast<std::size_t>(std::max(expectedCount, 0)));

    m_table.m_widgetFactory = &m_widgets;
    m_table.m_folder = folder;
    readScreenFile(load, in);
    exchangeTexts(std::move(load.replaced));
    if (owner && !reload) {
        // The stream has no index, so the order of these reads is the file format: cameras, four
        // integers, then the screen. The third and fourth integers are read just to reach what
        // follows. A reload stops after the records and leaves this part unread.
        owner->loadCameras(in);
        const std::int32_t viewWidth = in.readS32();
        const std::int32_t viewValue = in.readS32();
        in.readS32();
        in.readS32();
        owner->load(in, m_table, *load.keys);
        owner->resolveIds(m_table);
        owner->setViewWidthOnOwnerThread(viewWidth);
        owner->setViewValueOnOwnerThread(viewValue);
    }
    m_table.m_folder = -1;
}

void FScreenModule::readScreenFile(Load& load, FInStreambuf& in) {
    if (in.readU32() != k_screenSignature) raiseError(beginError(F_SOURCE_TAG) << "Screen must start with file format");
    if (in.readU8() != k_screenVersion)
        raiseError(beginError(F_SOURCE_TAG) << "Required screen format: " << k_screenVersion);
    // A negative count runs no iteration and so acts as an empty file.
    const std::int16_t records = in.readS16();
    for (std::int32_t record = 0; record < records; ++record) {
        const std::int16_t kind = in.readS16();
        if (kind == k_textKind) {
            readText(load, in, record);
        } else {
            readAsset(load, in, record, kind);
        }
    }
    // Resolved after the last record, so an asset can refer to one that stands later in the file.
    // The loop covers the whole table, including assets that other folders entered.
    for (const auto& [key, asset] : m_table.m_assets) asset->resolveReferences(m_table);
}

// Reads the whole record even when nothing in it is used, because the next record starts right
// behind it. With language 2 the third string is taken; if the record has only two, no text is
// entered, yet the id is still listed.
void FScreenModule::readText(Load& load, FInStreambuf& in, std::int32_t record) {
    const std::int32_t id = in.readS16();
    FAsset::skipRecordName(in, F_SOURCE_TAG);
    const std::int16_t options = in.readS16();
    for (std::int16_t i = 0; i < options; ++i) in.readU32();
    const std::int16_t strings = in.readS16();
    const bool owned = load.reload && ownsKey(load.folder, id);
    const std::uint32_t key = ScreenObjectTable::keyOf(id);
    bool entered = false;
    for (std::int16_t i = 0; i < strings; ++i) {
        const std::int16_t length = in.readS16();
        // Tested before the cast below, which would turn -1 into an enormous size.
        if (length < 0)
            F_RAISE(9, "Screen folder " << load.folder << ": text record " << record << " has a string of length "
                                        << length);
        std::string bytes(static_cast<std::size_t>(length), '\0');
        for (char& c : bytes) c = static_cast<char>(in.readU8());
        // The skip comes after the bytes have been read, which keeps the stream in step.
        if (entered || (load.language != -1 && load.language != i)) continue;
        entered = true;
        bytes.resize(std::min(bytes.size(), bytes.find('\0')));
        const FString text = FString::fromUtf8(bytes);
        // On a load that is not a reload, a text already in the table stays as it is, so the first
        // folder to enter a key decides its content.
        const auto present = m_table.m_texts.find(key);
        if (present == m_table.m_texts.end()) {
            m_table.m_texts.emplace(key, FSharedPtr<FString>::wrap(new FString(text)));
        } else if (owned && present->second) {
            // Never edited in place: the drawing thread may be reading it.
            load.replaced.texts.emplace_back(present->second, FSharedPtr<FString>::wrap(new FString(text)));
        }
    }
    if (!load.reload) load.keys->push_back(id);
}

void FScreenModule::readAsset(Load& load, FInStreambuf& in, std::int32_t record, std::int16_t kind) {
    const FAssetRef asset = m_assets.create(kind);
    if (!asset)
        F_RAISE(9, "Screen folder " << load.folder << ": record " << record << " has the unknown asset kind " << kind);
    asset->readRecordHeader(in);
    // The header had to be read first to advance the stream; the new asset is then dropped.
    if (load.alreadyLoaded) return;
    const std::int32_t id = asset->fileId();
    const std::uint32_t key = ScreenObjectTable::keyOf(id);
    const auto present = m_table.m_assets.find(key);
    if (present != m_table.m_assets.end()) {
        // A reload gives the folder's own assets the new language; other keys keep their entry.
        if (load.reload && ownsKey(load.folder, id)) present->second->setLanguage(load.language);
    } else {
        // Loaded only when entered: an asset whose id another folder entered is read and dropped
        // without its file being loaded.
        asset->setLanguage(load.language);
        m_table.m_assets.emplace(key, asset);
    }
    // As with texts, the folder lists the id even when another folder entered it first.
    if (!load.reload) load.keys->push_back(id);
}

// Loads and unloads are counted. After two loads the first unload takes the counter from 2 to 1
// and returns, and the second reaches 0 and erases the entries. A surplus unload is logged and
// ignored, so the counter does not fall below zero.
void FScreenModule::Service::unloadScreenFolder(std::int32_t folder) {
    FScreenModule& module = m_module;
    if (folder < 0 || static_cast<std::size_t>(folder) >= module.m_counters.size() || module.m_counters[folder] < 1) {
        F_LOG(Warn) << "screen folder " << folder << " is not loaded: nothing to unload";
        return;
    }
    if (--module.m_counters[folder] >= 1) return;
    ScreenObjectTable& table = module.m_table;
    for (std::int32_t id : module.m_keyLists[folder]) {
        const std::uint32_t key = ScreenObjectTable::keyOf(id);
        // The list does not say which table an id belongs to, so they are tried in turn, and the
        // first hit ends the search: one listed id removes at most one entry.
        if (table.m_assets.erase(key) != 0) continue;
        if (table.m_objects.erase(key) != 0) continue;
        table.m_texts.erase(key);
    }
    // The next load finds the counter at 0 and fills this list again, so it has to start empty.
    module.m_keyLists[folder].clear();
}
