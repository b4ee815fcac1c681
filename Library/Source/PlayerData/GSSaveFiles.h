// The files the game writes for the user: the XML frame ("root", then "Save" holding the
// object's elements), the integrity file beside each saved file (its name + ".crc": 20 bytes,
// the SHA-1 of the first salt, the file's bytes and the second salt) and the rule that a file
// whose integrity file is missing or different is absent.
//
// A save never leaves a moment without a verifiable pair on disk: the new file and its integrity
// file are first written whole under the pending names (name + ".new", name + ".new.crc"), then
// each main file is replaced atomically, then the pending pair is removed. Whoever next reads or
// asks for the file first finishes or discards such an interrupted save: a main pair that
// verifies wins, else a pending pair that verifies replaces it. A pending file that does not
// verify while the main pair fails too is never removed (in a folder another install shares, it
// may be that install's newest save): it is kept aside like any rejected file.
//
// The salts are the settings "SaveSalt1" (34 ASCII characters) and "SaveSalt2" (44), read
// through the registry layer with the program's own values as fallback; they are never logged.
//
// No thread and no lock of its own: loads and saves run on the caller's thread, one at a time
// (the start-up on the starting thread, afterwards the application module's thread).
#pragma once

#include "Modules/Files/FFileModule.h"
#include "Utilities/FBase.h"
#include "Utilities/FSerializer.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <optional>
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

class GSLoadWorker : public FBase {
public:
    GSLoadWorker() = default;
    GSLoadWorker(const GSLoadWorker&) = delete;
    GSLoadWorker& operator=(const GSLoadWorker&) = delete;

    // Makes the mount of the per-user data folder and reads the salts when there is no mount
    // yet; nothing otherwise. Always true.
    bool start();
    // Tests: the mount of another folder and given salts.
    void startWith(const FSharedPtr<FFileArchive>& mount, GSSaveSalts salts);

    const FSharedPtr<FFileArchive>& mount() const { return m_mount; }

    // The mount's records named `name` (empty when none).
    FFileSet listSaveFiles(const FString& name) const;
    // True when the folder holds no file `name`, after finishing an interrupted save of it.
    bool isMissing(const FString& name);
    // The bytes of `name` when it and its integrity file verify (after finishing an interrupted
    // save); none when either is missing, they differ, or the file is over the cap.
    std::optional<std::string> readVerified(const FString& name);
    // Writes `bytes` as `name` with its integrity file, atomically as a pair. False (and the
    // previous pair kept) when the bytes are over the cap, a file cannot be written, or `name`
    // is held.
    bool writePair(const FString& name, const std::string& bytes);

    // Moves `name` and its integrity file aside, as name + ".corrupt" (".corrupt2", ".corrupt3"
    // and so on up to ".corrupt99" when an earlier one is kept there: a kept file is never
    // replaced). The name it was kept as; empty when it could not be moved.
    FString keepAside(const FString& name);
    // A rejected file that could not be moved aside is held: nothing writes over it or its
    // integrity file until a later keepAside moves it.
    void hold(const FString& name);
    bool isHeld(const FString& name) const;
    // True when a save of `name` would write over a held file: the file itself or its pending
    // file (a pending save that could not be kept aside).
    bool blocksWrites(const FString& name) const;
    // The pending files of `name` that finishing an interrupted save kept aside or had to leave
    // in place since the last call, added to `files` (kept names, held names).
    void takeKeptPending(const FString& name, GSKeptFiles& files);

    // While a gatherer is alive, a failed save is logged and its name collected instead of being
    // told to the player at once, so that the caller tells the player once about them all.
    class FailedWrites {
    public:
        explicit FailedWrites(GSLoadWorker& worker);
        ~FailedWrites();
        FailedWrites(const FailedWrites&) = delete;
        FailedWrites& operator=(const FailedWrites&) = delete;
        // The files whose save failed, in order, each once.
        const std::vector<FString>& names() const { return m_names; }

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
    // The file's bytes; none when it is missing or larger than `most` bytes.
    std::optional<std::string> readFile(const FString& name, std::int64_t most = 0x7FFFFFFF) const;
    std::optional<std::string> readPair(const FString& name) const;
    void finishInterruptedSave(const FString& name);
    void keepPendingAside(const FString& name);
    void removeFile(const FString& name) const;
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
    GSSaveSalts m_salts;
    std::vector<FString> m_held;
    std::vector<KeptPending> m_keptPending;
    std::vector<FString>* m_failedWrites = nullptr;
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

// Reads `name` into `target` (anything with serialize(FSerializer&)); true only when the file was
// accepted and read whole. A rejected or incomplete file leaves `target` as it was.
template <class Target>
bool loadSaveFile(const GSSaveFileAccess& access, const FString& name, Target& target) {
    const std::optional<std::string> bytes = access.worker().readVerified(name);
    if (!bytes || bytes->empty()) return false;
    Target scratch = target;
    if (!readSaveDocument(
            *bytes, [](FSerializer& s, void* o) { static_cast<Target*>(o)->serialize(s); }, &scratch))
        return false;
    target = std::move(scratch);
    return true;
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
    bool empty() const { return kept.empty() && held.empty(); }
};

// For a file that failed to load: true when it is missing or was moved aside (its kept name
// added to `files.kept`), so that it may be written afresh; false (logged) when it exists and
// cannot be moved: the worker then holds it, so that nothing writes over it, and its name is
// added to `files.held` the first time. A pending file of an interrupted save that was kept
// aside meanwhile is added too.
bool keepAsideUnreadable(GSLoadWorker& worker, const FString& name, GSKeptFiles& files);
// One warning to the player, in short lines that fit a box on an 800-pixel screen: `what`
// ("Some saved player profiles") could not be read; the kept names and the held names one a
// line, the data folder on a line of its own, then `outcome` ("The game goes on without them.").
void tellKeptAside(const GSLoadWorker& worker, const FString& what, const GSKeptFiles& files, const FString& outcome);
// The text of that warning.
FString keptAsideText(const FString& what, const GSKeptFiles& files, const FString& folder, const FString& outcome);
// One warning to the player about files whose save failed (gathered by a FailedWrites): `what`
// ("Some player profiles") could not be written, the names one a line, the folder on a line of
// its own, then `outcome`.
void tellUnwritten(const GSLoadWorker& worker, const FString& what, const std::vector<FString>& names,
                   const FString& outcome);
// The text of that warning.
FString unwrittenText(const FString& what, const std::vector<FString>& names, const FString& folder,
                      const FString& outcome);
