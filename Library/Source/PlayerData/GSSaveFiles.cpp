#include "PlayerData/GSSaveFiles.h"

#include "Modules/Core/FProcessModule.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Utilities/FSha1Digest.h"
#include "Utilities/FUtilPlatformServices.h"
#include "Utilities/FXmlSerializer.h"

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
const char16_t k_temporarySuffix[] = u".tmp";

// Lines of a warning to the player: each name on a line of its own.
void appendLines(FString& text, const std::vector<FString>& names) {
    for (const FString& name : names) text += name + u"\n";
}

// A part of a warning: its heading (for one file, or for several), then the names one a line.
void appendSection(FString& text, const std::vector<FString>& names, const char16_t* one, const char16_t* several) {
    if (names.empty()) return;
    text += names.size() == 1 ? one : several;
    appendLines(text, names);
}

// The names one after the other, or their count when more would not fit a line.
FString namesInBrief(const std::vector<FString>& names) {
    if (names.size() > 3) return FString::fromAscii(std::to_string(names.size())) + u" files";
    FString text;
    for (const FString& name : names) text += (text.empty() ? FString() : FString(u", ")) + name;
    return text;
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
        if (!hasFolder()) {
            // Without a folder the saves would land wherever the process happens to run, and no
            // load would find them again: the run keeps its user data in memory only.
            F_LOG(Warn) << "there is no per-user data folder: nothing is saved in this run";
            tell(
                u"The game found no folder for its saved files\n"
                u"(the user's data folder could not be made).\n\n"
                u"Nothing is saved in this run: the profiles,\n"
                u"their shows and the settings last until\n"
                u"the game ends.");
        }
    }
    return true;
}

void GSLoadWorker::startWith(const FSharedPtr<FFileArchive>& mount, GSSaveSalts salts) {
    m_mount = mount;
    m_root.clear();
    m_files = &GSSaveFileSystem::platform();
    m_salts = std::move(salts);
}

void GSLoadWorker::startWith(const FString& root, GSSaveFileSystem& files, GSSaveSalts salts) {
    m_mount = FSharedPtr<FFileArchive>();
    m_root = root;
    m_files = &files;
    m_salts = std::move(salts);
}

// The mount's root is looked up on every call: it makes the folder again when it has gone.
FString GSLoadWorker::root() const { return m_mount ? m_mount->rootPath() : m_root; }

FString GSLoadWorker::pathOf(const FString& name) const { return root() + name; }

FFileSet GSLoadWorker::listSaveFiles(const FString& name) const { return m_mount ? m_mount->list(name) : FFileSet(); }

GSSaveFileSystem::Read GSLoadWorker::readFile(const FString& name, std::string& bytes, std::int64_t most) const {
    return m_files->read(pathOf(name), bytes, most);
}

bool GSLoadWorker::removeFile(const FString& name) const { return m_files->remove(pathOf(name)); }

bool GSLoadWorker::exists(const FString& name) const { return m_files->exists(pathOf(name)); }

bool GSLoadWorker::replace(const FString& name, const std::string& bytes) const {
    const FString path = pathOf(name);
    const FString temporary = path + k_temporarySuffix;
    if (!m_files->write(temporary, bytes)) {
        F_LOG(Warn) << "cannot write " << temporary;
    } else if (!m_files->rename(temporary, path, true)) {
        F_LOG(Warn) << "cannot replace " << path;
    } else {
        return true;
    }
    m_files->remove(temporary);
    return false;
}

std::vector<std::uint8_t> GSLoadWorker::digestOf(const std::string& bytes) const {
    FSha1Digest digest;
    digest.update(m_salts.first.data(), m_salts.first.size());
    digest.update(bytes.data(), bytes.size());
    digest.update(m_salts.second.data(), m_salts.second.size());
    return digest.finish();
}

// The bytes of the file when its integrity file holds their digest. The digest is taken over
// exactly the bytes handed back. Sizes are checked before anything is read: a huge file in the
// folder costs nothing.
GSReadResult GSLoadWorker::readPair(const FString& name) const {
    GSReadResult result;
    switch (readFile(name, result.bytes, k_saveFileCap)) {
        case GSSaveFileSystem::Read::k_read:
            break;
        case GSSaveFileSystem::Read::k_missing:
            return {GSReadResult::k_missing, {}};
        case GSSaveFileSystem::Read::k_tooLarge:
            return {GSReadResult::k_damaged, {}};
        case GSSaveFileSystem::Read::k_failed:
            return {GSReadResult::k_unreadable, {}};
    }
    std::string stored;
    switch (readFile(name + k_checksumSuffix, stored, k_saveChecksumCap)) {
        case GSSaveFileSystem::Read::k_read:
            break;
        case GSSaveFileSystem::Read::k_failed:
            return {GSReadResult::k_unreadable, {}};
        default:
            return {GSReadResult::k_damaged, {}};
    }
    const std::vector<std::uint8_t> digest = digestOf(result.bytes);
    if (stored.size() != digest.size() ||
        !std::equal(digest.begin(), digest.end(), stored.begin(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
        return {GSReadResult::k_damaged, {}};
    }
    result.state = GSReadResult::k_verified;
    return result;
}

bool GSLoadWorker::finishInterruptedSave(const FString& name) {
    removeLeftovers(name);
    const FString pending = name + k_pendingSuffix;
    const bool pendingFile = exists(pending);
    const bool pendingChecksum = exists(pending + k_checksumSuffix);
    if (!pendingFile && !pendingChecksum) return true;
    const GSReadResult main = readPair(name);
    if (main.state == GSReadResult::k_unreadable) return false;
    if (pendingFile && pendingChecksum) {
        const GSReadResult next = readPair(pending);
        if (next.state == GSReadResult::k_unreadable) return false;
        if (next.state == GSReadResult::k_verified) {
            // A pending pair that verifies is the newest copy, whatever the main pair holds: a
            // save writes it only after finishing every earlier one, and it stays beside a main
            // pair that verifies only while that pair is older (the save was cut before its main
            // file was replaced) or the same (its removal was cut).
            if (main.state != GSReadResult::k_verified || main.bytes != next.bytes) {
                F_LOG(File) << "finishing the interrupted save of " << name;
                const std::vector<std::uint8_t> digest = digestOf(next.bytes);
                // The integrity file last: until it is in place the pending pair stays the copy
                // that verifies, for the next attempt.
                if (!replace(name, next.bytes) ||
                    !replace(name + k_checksumSuffix, std::string(digest.begin(), digest.end())))
                    return false;
            }
        } else if (main.state != GSReadResult::k_verified) {
            // Neither pair verifies: the pending file may be the newest save of an install with
            // other salts sharing the folder. It is kept, never removed.
            keepPendingAside(name);
            return true;
        }
    } else if (pendingFile && main.state == GSReadResult::k_damaged) {
        keepPendingAside(name);
        return true;
    }
    // What is left holds no save: a pending pair no newer than the main pair, a pending file
    // whose save was cut before its integrity file was in place (the main pair, or no file, is
    // what was saved), or a lone pending integrity file. A file that cannot be removed now goes
    // at a later attempt.
    removeFile(pending + k_checksumSuffix);
    removeFile(pending);
    return true;
}

void GSLoadWorker::removeLeftovers(const FString& name) {
    // A hold ends when its file is gone (the player removed it): the name may be written again.
    std::erase_if(m_held, [&](const FString& held) {
        const bool gone = (held == name || held == name + k_pendingSuffix) && !exists(held);
        if (gone) F_LOG(File) << "the held file " << held << " is gone: it is held no longer";
        return gone;
    });
    // Temporary files of a save cut before their rename are never read: they only take room.
    for (const FString& file : {name, FString(name + k_pendingSuffix)}) {
        for (const FString& temporary :
             {FString(file + k_temporarySuffix), FString(file + k_checksumSuffix + k_temporarySuffix)})
            if (exists(temporary)) removeFile(temporary);
    }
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
    if (!hasFolder()) return true;
    finishInterruptedSave(name);
    return !exists(name) && !exists(name + k_pendingSuffix);
}

GSReadResult GSLoadWorker::readVerified(const FString& name) {
    if (!hasFolder()) return {};
    const bool finished = finishInterruptedSave(name);
    // Read again after the finish: it may have put the newest copy in place.
    GSReadResult main = readPair(name);
    if (main.state == GSReadResult::k_verified) {
        if (isHeld(name)) {
            F_LOG(File) << "the saved file " << name << " reads again: it is held no longer";
            m_held.erase(std::remove(m_held.begin(), m_held.end(), name), m_held.end());
        }
        return main;
    }
    if (finished) return main;
    // The interrupted save stays unfinished: its pending pair is the newest copy when it
    // verifies; otherwise nothing can be judged now.
    GSReadResult pending = readPair(name + k_pendingSuffix);
    if (pending.state == GSReadResult::k_verified) {
        F_LOG(File) << "the interrupted save of " << name << " cannot be finished now: its pending copy is read";
        return pending;
    }
    return {GSReadResult::k_unreadable, {}};
}

void GSLoadWorker::tell(const FString& text) {
    if (m_deferred) {
        m_notices.push_back(text);
        return;
    }
    FErrorReporter::instance().warn(text);
}

void GSLoadWorker::tellSaveFailed(const FString& name, const FString& text) {
    if (m_failedWrites) {
        if (std::find(m_failedWrites->begin(), m_failedWrites->end(), name) == m_failedWrites->end())
            m_failedWrites->push_back(name);
        return;
    }
    if (m_deferred) {
        addUnwritten({name});
        return;
    }
    // The player learns that the save did not happen; the run goes on with the previous pair.
    FErrorReporter::instance().warn(text);
}

void GSLoadWorker::addUnwritten(const std::vector<FString>& names) {
    for (const FString& name : names)
        if (std::find(m_unwritten.begin(), m_unwritten.end(), name) == m_unwritten.end()) m_unwritten.push_back(name);
}

std::vector<FString> GSLoadWorker::takeNotices() {
    // A text told twice in a turn (two loads that found the same file) is one notice.
    std::vector<FString> notices;
    for (FString& notice : m_notices)
        if (std::find(notices.begin(), notices.end(), notice) == notices.end()) notices.push_back(std::move(notice));
    m_notices.clear();
    if (!m_unwritten.empty()) {
        notices.push_back(unwrittenBrief(m_unwritten));
        m_unwritten.clear();
    }
    return notices;
}

GSLoadWorker::FailedWrites::FailedWrites(GSLoadWorker& worker) : m_worker(worker), m_outer(worker.m_failedWrites) {
    m_worker.m_failedWrites = &m_names;
}

GSLoadWorker::FailedWrites::~FailedWrites() {
    m_worker.m_failedWrites = m_outer;
    if (!m_outer) return;
    for (const FString& name : m_names)
        if (std::find(m_outer->begin(), m_outer->end(), name) == m_outer->end()) m_outer->push_back(name);
}

// A save that is over the cap or cannot be written is told to the player and answers false; it
// does not end the run: a verifiable pair stays, and the game goes on with what it holds.
bool GSLoadWorker::writePair(const FString& name, const std::string& bytes) {
    if (!m_files) return false;
    if (!hasFolder()) return true;  // no folder: nothing is saved in this run, as the player was told
    if (blocksWrites(name)) {
        refuseHeld(name);
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(k_saveFileCap)) {
        F_LOG(Warn) << "Writing to file more than allowed! " << name << " would take "
                    << static_cast<long long>(bytes.size()) << " bytes (at most " << k_saveFileCap
                    << "): the previous file is kept";
        tellSaveFailed(name, u"Writing to file more than allowed!");
        return false;
    }
    std::erase(m_standing, name);
    // An earlier save of the file that was interrupted is finished first: its pending pair may
    // be the only copy that verifies, and this save writes over the pending names.
    if (!finishInterruptedSave(name)) {
        F_LOG(Warn) << "the interrupted save of " << name << " cannot be finished: its pending copy is kept and "
                    << name << " is not written";
        tellSaveFailed(name, u"Could not open file " + pathOf(name));
        return false;
    }
    // The finishing may have found a pending file that neither verifies nor moves aside: it is
    // held where this save would write.
    if (blocksWrites(name)) {
        refuseHeld(name);
        return false;
    }
    const std::vector<std::uint8_t> digestBytes = digestOf(bytes);
    const std::string digest(digestBytes.begin(), digestBytes.end());
    const FString pending = name + k_pendingSuffix;
    // The whole new pair first, so that a verifiable pair exists at every moment.
    if (!replace(pending, bytes) || !replace(pending + k_checksumSuffix, digest) || !replace(name, bytes)) {
        // This save's own pending pair goes unless it is the one copy that verifies (the main
        // file missing or unreadable): then it finishes the save at the next read.
        if (readPair(name).state == GSReadResult::k_verified || readPair(pending).state != GSReadResult::k_verified) {
            removeFile(pending + k_checksumSuffix);
            removeFile(pending);
        }
        // Whatever of it could not be removed and verifies is read as the newest copy next.
        const GSReadResult left = readPair(pending);
        if (left.state == GSReadResult::k_verified && left.bytes == bytes) m_standing.push_back(name);
        F_LOG(Warn) << "Could not open file " << pathOf(name) << ": the previous file is kept";
        tellSaveFailed(name, u"Could not open file " + pathOf(name));
        return false;
    }
    // The new file is in place beside the old integrity file: the pending pair finishes the save
    // at the next read or save of the file, but this one did not end.
    if (!replace(name + k_checksumSuffix, digest)) {
        F_LOG(Warn) << "Could not open file " << pathOf(name + k_checksumSuffix)
                    << ": the pending pair is left to finish the save";
        tellSaveFailed(name, u"Could not open file " + pathOf(name + k_checksumSuffix));
        m_standing.push_back(name);
        return false;
    }
    removeFile(pending + k_checksumSuffix);
    removeFile(pending);
    // A save that failed earlier in the same step, and now went through, is not told.
    for (std::vector<FString>* names : {m_failedWrites, &m_unwritten})
        if (names) std::erase(*names, name);
    return true;
}

void GSLoadWorker::refuseHeld(const FString& name) {
    F_LOG(Warn) << "the saved file " << name << " is damaged and could not be moved aside: it is not written over";
    tellSaveFailed(name, u"The saved file " + name +
                             u" is damaged and could not be moved aside:\n"
                             u"it is not written over, and was not saved.");
}

FString GSLoadWorker::keepAside(const FString& name) {
    if (!hasFolder()) return FString();
    for (int n = 1; n < 100; ++n) {
        const FString kept = name + u".corrupt" + (n == 1 ? FString() : FString::fromAscii(std::to_string(n)));
        if (exists(kept) || exists(kept + k_checksumSuffix)) continue;
        if (!m_files->rename(pathOf(name), pathOf(kept), false)) return FString();
        // The integrity file may be missing; the kept file is what matters.
        if (exists(name + k_checksumSuffix))
            m_files->rename(pathOf(name + k_checksumSuffix), pathOf(kept + k_checksumSuffix), false);
        m_held.erase(std::remove(m_held.begin(), m_held.end(), name), m_held.end());
        return kept;
    }
    return FString();
}

void GSLoadWorker::hold(const FString& name) {
    if (!isHeld(name)) m_held.push_back(name);
}

bool GSLoadWorker::isHeld(const FString& name) const {
    return std::find(m_held.begin(), m_held.end(), name) != m_held.end() && exists(name);
}

bool GSLoadWorker::blocksWrites(const FString& name) const { return isHeld(name) || isHeld(name + k_pendingSuffix); }

bool keepAsideUnreadable(GSLoadWorker& worker, const FString& name, GSReadResult::State state, GSKeptFiles& files) {
    worker.takeKeptPending(name, files);
    if (state == GSReadResult::k_missing) return true;
    if (state == GSReadResult::k_unreadable) {
        F_LOG(Warn) << "the saved file " << name << " cannot be read just now: it is left as it is";
        files.unreadable.push_back(name);
        return false;
    }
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
    appendSection(text, files.kept, u"\nIt was kept as it was, under a new name:\n",
                  u"\nThey were kept as they were, under new names:\n");
    appendSection(text, files.held,
                  u"\nThis file could not be moved to a new name\n(older kept files may take them all),\n"
                  u"so it is left as it is and nothing is\nsaved over it:\n",
                  u"\nThese could not be moved to a new name\n(older kept files may take them all),\n"
                  u"so they are left as they are and nothing is\nsaved over them:\n");
    appendSection(text, files.unreadable,
                  u"\nThis file could not be read just now\n(another program may be using it);\n"
                  u"it is left as it is and read again\nat the next visit of the main menu:\n",
                  u"\nThese could not be read just now\n(another program may be using them);\n"
                  u"they are left as they are and read again\nat the next visit of the main menu:\n");
    return text + u"\nThe files are in the folder\n" + folder + u"\n\n" + outcome;
}

FString unwrittenText(const FString& what, const std::vector<FString>& names, const FString& folder) {
    FString text = what + u" could not be written\n(the disk may be full, or the folder\nmay not be writable):\n";
    appendLines(text, names);
    return text + u"\nThe files are in the folder\n" + folder +
           u"\n\nThe game goes on with what it holds,\nand saves them again at the next visit\nof the main menu.";
}

FString unwrittenBrief(const std::vector<FString>& names) {
    return u"Could not save " + namesInBrief(names) +
           u"\n(the disk may be full). The game goes on\nand saves again at the next menu visit.";
}

FString keptAsideBrief(const FString& what, const GSKeptFiles& files, const FString& outcome) {
    FString text = what + u" could not be read.\n";
    if (!files.kept.empty()) text += u"Kept aside: " + namesInBrief(files.kept) + u"\n";
    std::vector<FString> left = files.held;
    left.insert(left.end(), files.unreadable.begin(), files.unreadable.end());
    if (!left.empty()) text += u"Left as they are: " + namesInBrief(left) + u"\n";
    return text + outcome;
}

void tellUnwritten(GSLoadWorker& worker, const FString& what, const std::vector<FString>& names) {
    // Deferred, they join the other failed saves of the turn: each file is named once.
    if (worker.defersNotices()) worker.addUnwritten(names);
    else worker.tell(unwrittenText(what, names, worker.root()));
}

void tellKeptAside(GSLoadWorker& worker, const FString& what, const GSKeptFiles& files, const FString& outcome) {
    worker.tell(worker.defersNotices() ? keptAsideBrief(what, files, outcome)
                                       : keptAsideText(what, files, worker.root(), outcome));
}

std::vector<std::uint8_t> GSLoadWorker::computeSaveChecksum(const FString& name) const {
    std::string bytes;
    if (!hasFolder() || readFile(name, bytes, 0x7FFFFFFF) != GSSaveFileSystem::Read::k_read) return {};
    return digestOf(bytes);
}

bool GSLoadWorker::writeSaveChecksum(const FString& name) {
    if (blocksWrites(name)) return false;
    const std::vector<std::uint8_t> digest = computeSaveChecksum(name);
    return !digest.empty() && replace(name + k_checksumSuffix, std::string(digest.begin(), digest.end()));
}

bool GSLoadWorker::verifySaveChecksum(const FString& name) const {
    return hasFolder() && readPair(name).state == GSReadResult::k_verified;
}

FInStreamPtr openVerifiedFile(GSLoadWorker& worker, const FString& name) {
    GSReadResult read = worker.readVerified(name);
    if (read.state != GSReadResult::k_verified) return FInStreamPtr();
    auto owner = makeSharedPtr<std::string>(std::move(read.bytes));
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
