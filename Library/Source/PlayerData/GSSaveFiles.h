// The files the game writes for the user: the XML frame ("root", then "Save" holding the
// object's elements), the integrity file beside each saved file (its name + ".crc": 20 bytes,
// the SHA-1 of the first salt, the file's bytes and the second salt) and the rule that a file
// whose integrity file is missing or different is absent.
//
// A save never leaves a moment without a verifiable pair on disk: the new file and its integrity
// file are first written whole under the pending names (name + ".new", name + ".new.crc"), then
// each main file is replaced atomically, then the pending pair is removed. Whoever next reads,
// saves or asks for the file first finishes such an interrupted save: a pending pair that
// verifies is the newest copy and replaces the main pair unless that holds the same bytes. While
// that cannot be done the pending pair is still the newest copy: reads take it, and no save
// removes or writes over it. A pending pair is removed only when the main pair verifies and is no
// older; a pending file cut before its integrity file was written holds no save and goes, as do
// the temporary files of a cut save. A pending file that does not verify while the main pair
// fails too is never removed (in a folder another install shares, it may be that install's newest
// save): it is kept aside like any rejected file.
//
// A file that cannot be read at the moment (an error of the disk, another program holding it) is
// not judged: nothing moves it aside or writes over it on the strength of that read.
//
// The salts are the settings "SaveSalt1" (34 ASCII characters) and "SaveSalt2" (44), read
// through the registry layer with the program's own values as fallback; they are never logged.
//
// No thread and no lock of its own: loads and saves run on the caller's thread, one at a time
// (the start-up on the starting thread, afterwards the application module's thread).
#pragma once

#include "Modules/Files/FFileModule.h"
#include "PlayerData/GSSaveFileSystem.h"
#include "Utilities/FBase.h"
#include "Utilities/FSerializer.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Size caps of a saved file and of an integrity file.
constexpr std::int32_t k_saveFileCap = 16384;
constexpr std::int32_t k_saveChecksumCap = 1024;
constexpr std::size_t k_saveSaltLengths[2] = {34, 44};

// The two salts: the settings when they hold printable ASCII text of the right length, else the
// program's own values (a malformed setting is reported without its text).
struct GSSaveSalts {
    std::string first;
    std::string second;
    static GSSaveSalts fromSettings();
};

struct GSKeptFiles;

// What a read of a saved file found: its verified bytes; no file; a file that is there but
// does not verify (or, read by its reader, lacks what it must hold); or a file that could not be
// read just now, which is not judged.
struct GSReadResult {
    enum State { k_verified, k_missing, k_damaged, k_unreadable };
    State state = k_missing;
    std::string bytes;  // when verified
};

class GSLoadWorker : public FBase {
public:
    GSLoadWorker() = default;
    GSLoadWorker(const GSLoadWorker&) = delete;
    GSLoadWorker& operator=(const GSLoadWorker&) = delete;

    // Makes the mount of the per-user data folder and reads the salts when there is no mount
    // yet; nothing otherwise. Always true. When there is no per-user data folder the player is
    // told once, and the run keeps its user data in memory only: loads find nothing and saves
    // write nothing (and answer true: there is nothing more to tell).
    bool start();
    // Tests: the mount of another folder and given salts; or a folder reached through other
    // files (a double of the platform's), named by its root path.
    void startWith(const FSharedPtr<FFileArchive>& mount, GSSaveSalts salts);
    void startWith(const FString& root, GSSaveFileSystem& files, GSSaveSalts salts);

    const FSharedPtr<FFileArchive>& mount() const { return m_mount; }
    // The data folder's path, ending with a separator; empty when there is none.
    FString root() const;
    // False before start, and when there is no data folder.
    bool hasFolder() const { return m_files && !root().empty(); }

    // The mount's records named `name` (empty when none).
    FFileSet listSaveFiles(const FString& name) const;
    // True when the folder holds no file `name` and no pending save of it, after finishing an
    // interrupted save of it.
    bool isMissing(const FString& name);
    // Reads `name` and its integrity file, after finishing an interrupted save of it; when that
    // save cannot be finished, its pending pair is read in its place. A held file that verifies
    // again is held no longer.
    GSReadResult readVerified(const FString& name);
    // Writes `bytes` as `name` with its integrity file, atomically as a pair, after finishing an
    // interrupted save of it. False, told to the player, when the bytes are over the cap, a file
    // cannot be written, the interrupted save cannot be finished, or `name` is held; what a read
    // then finds is the previous pair or, when only the last step failed, the new one.
    bool writePair(const FString& name, const std::string& bytes);
    // True when the last save of `name` failed but left its new pair to finish it: the next read
    // finds the new bytes.
    bool newPairStands(const FString& name) const {
        return std::find(m_standing.begin(), m_standing.end(), name) != m_standing.end();
    }

    // Moves `name` and its integrity file aside, as name + ".corrupt" (".corrupt2", ".corrupt3"
    // and so on up to ".corrupt99" when an earlier one is kept there: a kept file is never
    // replaced). The name it was kept as; empty when it could not be moved.
    FString keepAside(const FString& name);
    // A rejected file that could not be moved aside is held: nothing writes over it or its
    // integrity file until a later keepAside moves it, it reads again, or it is gone.
    void hold(const FString& name);
    bool isHeld(const FString& name) const;
    // True when a save of `name` would write over a held file: the file itself or its pending
    // file (a pending save that could not be kept aside).
    bool blocksWrites(const FString& name) const;
    // The pending files of `name` that finishing an interrupted save kept aside or had to leave
    // in place since the last call, added to `files` (kept names, held names).
    void takeKeptPending(const FString& name, GSKeptFiles& files);

    // Tells the player: a warning box at once, or, once notices are deferred, queued for the
    // game's own message layer.
    void tell(const FString& text);
    // From now on notices wait in the queue until taken, and failed saves outside a gatherer
    // wait there as names, so that all those of one turn are told together. They are then the
    // brief forms, which fit the game's own message box.
    void deferNotices() { m_deferred = true; }
    bool defersNotices() const { return m_deferred; }
    // The queued notices, emptied: the texts told (each text once), then one naming every save
    // that failed.
    std::vector<FString> takeNotices();
    // Once notices are deferred: files whose save failed, named in that last notice (each once).
    void addUnwritten(const std::vector<FString>& names);

    // While a gatherer is alive, a failed save is logged and its name collected instead of being
    // told to the player at once, so that the caller tells the player once about them all.
    class FailedWrites {
    public:
        explicit FailedWrites(GSLoadWorker& worker);
        ~FailedWrites();
        FailedWrites(const FailedWrites&) = delete;
        FailedWrites& operator=(const FailedWrites&) = delete;
        // The files whose save failed, in order, each once. An inner gatherer hands them on to
        // the one around it when it ends: only the outermost tells the player.
        const std::vector<FString>& names() const { return m_names; }
        bool nested() const { return m_outer != nullptr; }

    private:
        GSLoadWorker& m_worker;
        std::vector<FString>* m_outer;
        std::vector<FString> m_names;
    };

    // The digest of salt + bytes + salt.
    std::vector<std::uint8_t> digestOf(const std::string& bytes) const;
    // The digest of the file `name` in the data folder; empty when it cannot be read.
    std::vector<std::uint8_t> computeSaveChecksum(const FString& name) const;
    // Writes name + ".crc" for the file as it is now; false when it cannot be read or written,
    // or is held.
    bool writeSaveChecksum(const FString& name);
    // True when name + ".crc" holds exactly the digest of the file as it is now.
    bool verifySaveChecksum(const FString& name) const;

private:
    FString pathOf(const FString& name) const;
    GSSaveFileSystem::Read readFile(const FString& name, std::string& bytes, std::int64_t most) const;
    GSReadResult readPair(const FString& name) const;
    // Writes `bytes` into name + ".tmp" and renames it over `name`; false (the temporary file
    // removed) when either fails.
    bool replace(const FString& name, const std::string& bytes) const;
    // Finishes or discards an interrupted save of `name`. False when it is left unfinished: a
    // file could not be read, or the main pair could not be replaced by a pending pair that
    // verifies.
    bool finishInterruptedSave(const FString& name);
    // Ends the holds of `name` and its pending file when they are gone, and removes the temporary
    // files a cut save of them left.
    void removeLeftovers(const FString& name);
    // Tells that a save of `name` was refused: a held file stands in its way.
    void refuseHeld(const FString& name);
    void keepPendingAside(const FString& name);
    bool removeFile(const FString& name) const;
    bool exists(const FString& name) const;
    // The player learns that a save did not happen (or the gatherer collects its name).
    void tellSaveFailed(const FString& name, const FString& text);

    // A pending file kept aside (or held in place) while finishing the save of `of`.
    struct KeptPending {
        FString of;
        FString file;
        bool held;
    };

    FSharedPtr<FFileArchive> m_mount;
    FString m_root;  // without a mount
    GSSaveFileSystem* m_files = nullptr;
    GSSaveSalts m_salts;
    std::vector<FString> m_held;
    std::vector<KeptPending> m_keptPending;
    std::vector<FString>* m_failedWrites = nullptr;
    bool m_deferred = false;
    std::vector<FString> m_notices;
    std::vector<FString> m_unwritten;  // deferred failed saves
    std::vector<FString> m_standing;  // see newPairStands
};

// The game model's access point to the worker; the profiles, the profile index and the settings
// each use one.
class GSSaveFileAccess {
public:
    explicit GSSaveFileAccess(GSLoadWorker* worker) : m_worker(worker) {}
    GSLoadWorker& worker() const { return *m_worker; }

private:
    GSLoadWorker* m_worker;
};

// The verified file as a read stream; empty when it is missing or fails verification.
FInStreamPtr openVerifiedFile(GSLoadWorker& worker, const FString& name);

// The document a save writes: "root", "Save" (no "count"), the writer's elements.
std::string renderSaveDocument(void (*serialize)(FSerializer&, void*), void* object);
// Reads a verified document into the object; false when it does not parse or lacks an element.
bool readSaveDocument(const std::string& bytes, void (*serialize)(FSerializer&, void*), void* object);

// Reads `name` into `target` (anything with serialize(FSerializer&)): verified when the file was
// accepted and read whole; damaged as well for an empty file or one that lacks elements. Anything
// but verified leaves `target` as it was.
template <class Target>
GSReadResult::State loadSaveFileState(const GSSaveFileAccess& access, const FString& name, Target& target) {
    const GSReadResult read = access.worker().readVerified(name);
    if (read.state != GSReadResult::k_verified) return read.state;
    Target scratch = target;
    if (read.bytes.empty() ||
        !readSaveDocument(
            read.bytes, [](FSerializer& s, void* o) { static_cast<Target*>(o)->serialize(s); }, &scratch))
        return GSReadResult::k_damaged;
    target = std::move(scratch);
    return GSReadResult::k_verified;
}

// The same, true only when the file was accepted and read whole.
template <class Target>
bool loadSaveFile(const GSSaveFileAccess& access, const FString& name, Target& target) {
    return loadSaveFileState(access, name, target) == GSReadResult::k_verified;
}

// Writes the snapshot (a copy: the caller's object is never touched) into `name` with its
// integrity file; true when both were written.
template <class Snapshot>
bool saveSaveFile(const GSSaveFileAccess& access, const FString& name, Snapshot snapshot) {
    const std::string bytes =
        renderSaveDocument([](FSerializer& s, void* o) { static_cast<Snapshot*>(o)->serialize(s); }, &snapshot);
    return access.worker().writePair(name, bytes);
}

inline bool isSaveFileMissing(const GSSaveFileAccess& access, const FString& name) {
    return access.worker().isMissing(name);
}

// What a load did with the files it rejected, for one warning to the player.
struct GSKeptFiles {
    std::vector<FString> kept;  // the new names of the files moved aside
    std::vector<FString> held;  // the files that could not be moved: left as they are
    std::vector<FString> unreadable;  // the files that could not be read just now: left as they are
    std::size_t count() const { return kept.size() + held.size() + unreadable.size(); }
    bool empty() const { return count() == 0; }
};

// For a file whose load found `state` (not verified): true when it is missing or was moved aside
// (its kept name added to `files.kept`), so that it may be written afresh. False (logged) when it
// must stay as it is: it could not be read just now (added to `files.unreadable`), or it is
// damaged and cannot be moved: the worker then holds it, so that nothing writes over it, and its
// name is added to `files.held` the first time. A pending file of an interrupted save that was
// kept aside meanwhile is added too.
bool keepAsideUnreadable(GSLoadWorker& worker, const FString& name, GSReadResult::State state, GSKeptFiles& files);
// One warning to the player, in short lines that fit a box on an 800-pixel screen: `what`
// ("Some saved player profiles") could not be read; the kept names, the held names and those
// that could not be read just now, one a line, the data folder on a line of its own, then
// `outcome` ("The game goes on without them.", at most two lines). Once the worker defers its
// notices, the brief form.
void tellKeptAside(GSLoadWorker& worker, const FString& what, const GSKeptFiles& files, const FString& outcome);
// The text of that warning.
FString keptAsideText(const FString& what, const GSKeptFiles& files, const FString& folder, const FString& outcome);
// Its brief form, a few lines for the game's message box: the names (or their count) on a line
// for the kept files and one for those left as they are, then `outcome`.
FString keptAsideBrief(const FString& what, const GSKeptFiles& files, const FString& outcome);
// One warning to the player about files whose save failed (gathered by a FailedWrites): `what`
// ("Some player profile files") could not be written, the names one a line, the folder on a line
// of its own, then that the game goes on and saves them again at the next visit of the main menu.
void tellUnwritten(GSLoadWorker& worker, const FString& what, const std::vector<FString>& names);
// The text of that warning.
FString unwrittenText(const FString& what, const std::vector<FString>& names, const FString& folder);
// Its brief form, three lines or four for the game's message box.
FString unwrittenBrief(const std::vector<FString>& names);
