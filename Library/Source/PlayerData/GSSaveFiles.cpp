#include "PlayerData/GSSaveFiles.h"

#include "Modules/Core/FProcessModule.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Utilities/FSerializerFiles.h"
#include "Utilities/FSha1Digest.h"
#include "Utilities/FUtilPlatformServices.h"
#include "Utilities/FXmlSerializer.h"

#include "Win32/Windows.h"

#include <algorithm>
#include <sstream>

namespace {

// The program's own salts, used when the settings do not give them.
constexpr char k_builtInSalt1[] = "Fq7#Lw2!mZ9xR4tK8vB1nH6cY3pJ0dG5sQ";
constexpr char k_builtInSalt2[] = "Wm3$Tz8kP1rN6yC4hV9bX2fL7qD0gS5jA8uE3oI6wK1e";
static_assert(sizeof k_builtInSalt1 - 1 == k_saveSaltLengths[0] && sizeof k_builtInSalt2 - 1 == k_saveSaltLengths[1]);

std::string saltSetting(const char16_t* name, std::size_t length, const char* builtIn) {
    const FSharedPtr<FString> value = readSetting(name);
    if (!value) return builtIn;
    bool printable = value->size() == length;
    for (char16_t c : *value) printable = printable && c > 32 && c < 127;
    if (printable) return value->toAsciiString();
    F_LOG(Warn) << "the setting " << FString(name) << " is not " << static_cast<int>(length)
                << " printable ASCII characters: the program's own value is used";
    return builtIn;
}

const char16_t k_pendingSuffix[] = u".new";
const char16_t k_checksumSuffix[] = u".crc";

// Lines of a warning to the player: each name on a line of its own.
void appendLines(FString& text, const std::vector<FString>& names) {
    for (const FString& name : names) text += name + u"\n";
}

}  // namespace

GSSaveSalts GSSaveSalts::fromSettings() {
    return {saltSetting(u"SaveSalt1", k_saveSaltLengths[0], k_builtInSalt1),
            saltSetting(u"SaveSalt2", k_saveSaltLengths[1], k_builtInSalt2)};
}

bool GSLoadWorker::start() {
    if (!m_mount) {
        startWith(
            FSharedPtr<FFileArchive>::wrap(new FDirectoryArchive(FDirectoryArchive::k_userData, applicationName())),
            GSSaveSalts::fromSettings());
    }
    return true;
}

void GSLoadWorker::startWith(const FSharedPtr<FFileArchive>& mount, GSSaveSalts salts) {
    m_mount = mount;
    m_salts = std::move(salts);
}

FString GSLoadWorker::pathOf(const FString& name) const { return m_mount->rootPath() + name; }

FFileSet GSLoadWorker::listSaveFiles(const FString& name) const { return m_mount ? m_mount->list(name) : FFileSet(); }

std::optional<std::string> GSLoadWorker::readFile(const FString& name, std::int64_t most) const {
    std::string bytes;
    if (!m_mount || !readWholeFile(pathOf(name), bytes, most)) return std::nullopt;
    return bytes;
}

void GSLoadWorker::removeFile(const FString& name) const { DeleteFileW(pathOf(name).c_str()); }

std::vector<std::uint8_t> GSLoadWorker::digestOf(const std::string& bytes) const {
    FSha1Digest digest;
    digest.update(m_salts.first.data(), m_salts.first.size());
    digest.update(bytes.data(), bytes.size());
    digest.update(m_salts.second.data(), m_salts.second.size());
    return digest.finish();
}

// The bytes of the file when its integrity file holds their digest. The digest is taken over
// exactly the bytes handed back.
std::optional<std::string> GSLoadWorker::readPair(const FString& name) const {
    // Sizes are checked before anything is read: a huge file in the folder costs nothing.
    std::optional<std::string> bytes = readFile(name, k_saveFileCap);
    if (!bytes) return std::nullopt;
    const std::optional<std::string> stored = readFile(name + k_checksumSuffix, k_saveChecksumCap);
    if (!stored) return std::nullopt;
    const std::vector<std::uint8_t> digest = digestOf(*bytes);
    if (stored->size() != digest.size() ||
        !std::equal(digest.begin(), digest.end(), stored->begin(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
        return std::nullopt;
    }
    return bytes;
}

bool GSLoadWorker::exists(const FString& name) const {
    return GetFileAttributesW(pathOf(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void GSLoadWorker::finishInterruptedSave(const FString& name) {
    const FString pending = name + k_pendingSuffix;
    const bool pendingFile = exists(pending);
    if (!pendingFile && !exists(pending + k_checksumSuffix)) return;
    if (!readPair(name)) {
        if (const std::optional<std::string> bytes = readPair(pending)) {
            F_LOG(File) << "finishing the interrupted save of " << name;
            const std::vector<std::uint8_t> digest = digestOf(*bytes);
            if (!replaceFile(pathOf(name), *bytes) ||
                !replaceFile(pathOf(name + k_checksumSuffix), std::string(digest.begin(), digest.end()))) {
                return;  // the pending pair stays for the next attempt
            }
        } else if (pendingFile) {
            // Neither pair verifies: the pending file may be the newest save of an install with
            // other salts sharing the folder. It is kept, never removed.
            keepPendingAside(name);
            return;
        }
    }
    // The main pair verifies (or a lone pending integrity file holds no save): the pending pair
    // is an interrupted copy of what is in place, or older.
    removeFile(pending + k_checksumSuffix);
    removeFile(pending);
}

void GSLoadWorker::keepPendingAside(const FString& name) {
    const FString pending = name + k_pendingSuffix;
    const FString kept = keepAside(pending);
    if (!kept.empty()) {
        F_LOG(Warn) << "the pending save " << pending << " cannot be read: it is kept as " << kept;
        m_keptPending.push_back({name, kept, false});
        return;
    }
    if (isHeld(pending)) return;
    F_LOG(Warn) << "the pending save " << pending << " cannot be read nor moved aside: it is left as it is";
    hold(pending);
    m_keptPending.push_back({name, pending, true});
}

void GSLoadWorker::takeKeptPending(const FString& name, GSKeptFiles& files) {
    for (const KeptPending& entry : m_keptPending) {
        if (entry.of != name) continue;
        (entry.held ? files.held : files.kept).push_back(entry.file);
    }
    std::erase_if(m_keptPending, [&name](const KeptPending& entry) { return entry.of == name; });
}

bool GSLoadWorker::isMissing(const FString& name) {
    if (!m_mount) return true;
    finishInterruptedSave(name);
    return listSaveFiles(name).empty();
}

std::optional<std::string> GSLoadWorker::readVerified(const FString& name) {
    if (!m_mount) return std::nullopt;
    finishInterruptedSave(name);
    if (listSaveFiles(name).empty()) return std::nullopt;
    return readPair(name);
}

void GSLoadWorker::tellSaveFailed(const FString& name, const FString& text) {
    if (m_failedWrites) {
        if (std::find(m_failedWrites->begin(), m_failedWrites->end(), name) == m_failedWrites->end())
            m_failedWrites->push_back(name);
        return;
    }
    // The player learns that the save did not happen; the run goes on with the previous pair.
    FErrorReporter::instance().warn(text);
}

GSLoadWorker::FailedWrites::FailedWrites(GSLoadWorker& worker) : m_worker(worker), m_outer(worker.m_failedWrites) {
    m_worker.m_failedWrites = &m_names;
}

GSLoadWorker::FailedWrites::~FailedWrites() { m_worker.m_failedWrites = m_outer; }

bool GSLoadWorker::writePair(const FString& name, const std::string& bytes) {
    if (!m_mount) return false;
    if (blocksWrites(name)) {
        F_LOG(Warn) << "the saved file " << name << " is damaged and could not be moved aside: it is not written over";
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(k_saveFileCap)) {
        F_LOG(Warn) << "Writing to file more than allowed! " << name << " would take "
                    << static_cast<long long>(bytes.size()) << " bytes (at most " << k_saveFileCap
                    << "): the previous file is kept";
        tellSaveFailed(name, u"Writing to file more than allowed!");
        return false;
    }
    const std::vector<std::uint8_t> digestBytes = digestOf(bytes);
    const std::string digest(digestBytes.begin(), digestBytes.end());
    const FString pending = name + k_pendingSuffix;
    // The whole new pair first, so that a verifiable pair exists at every moment.
    if (!replaceFile(pathOf(pending), bytes) || !replaceFile(pathOf(pending + k_checksumSuffix), digest) ||
        !replaceFile(pathOf(name), bytes)) {
        removeFile(pending + k_checksumSuffix);
        removeFile(pending);
        F_LOG(Warn) << "Could not open file " << pathOf(name) << ": the previous file is kept";
        tellSaveFailed(name, u"Could not open file " + pathOf(name));
        return false;
    }
    // From here the new file is in place; a failure leaves the pending pair to finish the save.
    if (!replaceFile(pathOf(name + k_checksumSuffix), digest)) return true;
    removeFile(pending + k_checksumSuffix);
    removeFile(pending);
    return true;
}

FString GSLoadWorker::keepAside(const FString& name) {
    if (!m_mount) return FString();
    for (int n = 1; n < 100; ++n) {
        const FString kept = name + u".corrupt" + (n == 1 ? FString() : FString::fromAscii(std::to_string(n)));
        if (exists(kept) || exists(kept + k_checksumSuffix)) continue;
        if (!MoveFileExW(pathOf(name).c_str(), pathOf(kept).c_str(), 0)) return FString();
        // The integrity file may be missing; the kept file is what matters.
        if (exists(name + k_checksumSuffix))
            MoveFileExW(pathOf(name + k_checksumSuffix).c_str(), pathOf(kept + k_checksumSuffix).c_str(), 0);
        m_held.erase(std::remove(m_held.begin(), m_held.end(), name), m_held.end());
        return kept;
    }
    return FString();
}

void GSLoadWorker::hold(const FString& name) {
    if (!isHeld(name)) m_held.push_back(name);
}

bool GSLoadWorker::isHeld(const FString& name) const {
    return std::find(m_held.begin(), m_held.end(), name) != m_held.end();
}

bool GSLoadWorker::blocksWrites(const FString& name) const { return isHeld(name) || isHeld(name + k_pendingSuffix); }

bool keepAsideUnreadable(GSLoadWorker& worker, const FString& name, GSKeptFiles& files) {
    const bool missing = worker.isMissing(name);
    worker.takeKeptPending(name, files);
    if (missing) return true;
    const FString aside = worker.keepAside(name);
    if (aside.empty()) {
        F_LOG(Warn) << "the saved file " << name << " cannot be read nor moved aside: it is left as it is";
        if (!worker.isHeld(name)) files.held.push_back(name);
        worker.hold(name);
        return false;
    }
    F_LOG(Warn) << "the saved file " << name << " cannot be read: it is kept as " << aside;
    files.kept.push_back(aside);
    return true;
}

FString keptAsideText(const FString& what, const GSKeptFiles& files, const FString& folder, const FString& outcome) {
    FString text = what + u" could not be read:\nthey were damaged, or saved with other settings.\n";
    if (!files.kept.empty()) {
        text += files.kept.size() == 1 ? u"\nIt was kept as it was, under a new name:\n"
                                       : u"\nThey were kept as they were, under new names:\n";
        appendLines(text, files.kept);
    }
    if (!files.held.empty()) {
        text += files.held.size() == 1 ? u"\nThis file could not be moved to a new name\n"
                                         u"(older kept files may take them all),\n"
                                         u"so it is left as it is and nothing is\n"
                                         u"saved over it:\n"
                                       : u"\nThese could not be moved to a new name\n"
                                         u"(older kept files may take them all),\n"
                                         u"so they are left as they are and nothing is\n"
                                         u"saved over them:\n";
        appendLines(text, files.held);
    }
    return text + u"\nThe files are in the folder\n" + folder + u"\n\n" + outcome;
}

FString unwrittenText(const FString& what, const std::vector<FString>& names, const FString& folder,
                      const FString& outcome) {
    FString text = what + u" could not be written\n(the disk may be full, or the folder\nmay not be writable):\n";
    appendLines(text, names);
    return text + u"\nThe files are in the folder\n" + folder + u"\n\n" + outcome;
}

void tellUnwritten(const GSLoadWorker& worker, const FString& what, const std::vector<FString>& names,
                   const FString& outcome) {
    FErrorReporter::instance().warn(
        unwrittenText(what, names, worker.mount() ? worker.mount()->rootPath() : FString(), outcome));
}

void tellKeptAside(const GSLoadWorker& worker, const FString& what, const GSKeptFiles& files, const FString& outcome) {
    FErrorReporter::instance().warn(
        keptAsideText(what, files, worker.mount() ? worker.mount()->rootPath() : FString(), outcome));
}

std::vector<std::uint8_t> GSLoadWorker::computeSaveChecksum(const FString& name) const {
    const std::optional<std::string> bytes = readFile(name);
    return bytes ? digestOf(*bytes) : std::vector<std::uint8_t>();
}

bool GSLoadWorker::writeSaveChecksum(const FString& name) {
    if (blocksWrites(name)) return false;
    const std::vector<std::uint8_t> digest = computeSaveChecksum(name);
    return !digest.empty() && replaceFile(pathOf(name + k_checksumSuffix), std::string(digest.begin(), digest.end()));
}

bool GSLoadWorker::verifySaveChecksum(const FString& name) const { return readPair(name).has_value(); }

FInStreamPtr openVerifiedFile(GSLoadWorker& worker, const FString& name) {
    std::optional<std::string> bytes = worker.readVerified(name);
    if (!bytes) return FInStreamPtr();
    auto owner = makeSharedPtr<std::string>(std::move(*bytes));
    return FInStreamPtr::wrap(new FMemoryStreambuf(owner->data(), owner->size(), owner));
}

std::string renderSaveDocument(void (*serialize)(FSerializer&, void*), void* object) {
    FXmlSerializer writer(static_cast<std::streambuf*>(nullptr));
    std::int32_t count = -1;
    writer.beginArray("Save", count);
    serialize(writer, object);
    writer.endArray("Save");
    return writer.print();
}

bool readSaveDocument(const std::string& bytes, void (*serialize)(FSerializer&, void*), void* object) {
    std::stringbuf in(bytes, std::ios::in);
    std::unique_ptr<FXmlSerializer> reader = FXmlSerializer::createReader(&in);
    if (!reader) return false;
    reader->tolerateMissing();
    std::int32_t count = -1;
    reader->beginArray("Save", count);
    if (reader->m_complete) serialize(*reader, object);
    reader->endArray("Save");
    if (!reader->m_complete) F_LOG(File) << "a saved file lacks elements this program writes: it is treated as absent";
    return reader->m_complete;
}
