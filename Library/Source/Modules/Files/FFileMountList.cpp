/*
 * Resolves names and numbers to records by asking each mount in turn and keeping the record of
 * highest priority, with ties going to the earlier mount. Opening by name or number finds the
 * record first and then goes to the archive that record points to. Archive files enter the list
 * through the zip service, which receives the key read from the settings. Nothing here locks, so
 * changes to the list must not overlap with lookups.
 */
#include "Modules/Files/FFileMountList.h"

#include "Modules/Files/FZipModule.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Utilities/FMd5.h"
#include "Utilities/FSha1Digest.h"
#include "Utilities/FUtilPlatformServices.h"

#include "Win32/Windows.h"

#include <algorithm>

namespace {

// The engine's MD5 over a stream, fed in chunks of up to 1024 bytes.
class Md5 {
public:
    Md5() { md5Init(m_context); }

    void update(const void* bytes, std::size_t length) { md5Update(m_context, bytes, length); }
    FString hex() {
        // Finishing changes the context, so this is called once, after the last update.
        md5Final(m_context);
        return digestHex(m_context.digest, sizeof m_context.digest);
    }

private:
    FMd5Context m_context;
};

}  // namespace

// Configuration

std::optional<std::int32_t> updateArchivePriority(const FString& extension) {
    FString lower = extension;
    FFile::toLower(lower);
    // Exactly four characters pass: ".u1" and ".u001" both give none.
    if (lower.size() != 4 || lower[0] != u'.' || lower[1] != u'u') return std::nullopt;
    const auto value = [](char16_t c) -> std::int32_t {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'z') return c - u'a';
        return 0;
    };
    // The first character weighs 36, more than the largest value of the second (25), so it decides
    // first: ".u1b" gives 7 + 36 + 1 = 44. The lowest result, 7, still beats the product archive's
    // 6.
    return 7 + 36 * value(lower[2]) + value(lower[3]);
}

FZipKey readArchiveKey() {
    const FSharedPtr<FString> text = readSetting(u"ArchiveKey");
    if (!text) {
        F_LOG(Warn) << "no ArchiveKey setting: encrypted archive entries will not open";
        return std::nullopt;
    }
    FZipKey key = FZipKeyMaterial::fromHex(text->toUtf8());
    // The value itself is secret: never shown.
    if (!key)
        F_LOG(Warn) << "the ArchiveKey setting is not 24 hexadecimal digits: encrypted archive entries will not open";
    return key;
}

// Mounts

FFileMountList::FFileMountList(const FZipKey& key) : m_key(key) {}

void FFileMountList::mountDirectories(const FString& application) {
    // Kinds start at 2 and the array at 0, hence the shift by 2. All eight are made, but only
    // those appended below take part in lookups.
    for (int kind = FDirectoryArchive::k_executableFolder; kind <= FDirectoryArchive::k_driveRoot; ++kind)
        m_directories[kind - 2] = FSharedPtr<FFileArchive>::wrap(
            new FDirectoryArchive(static_cast<FDirectoryArchive::Kind>(kind), application));
    // The order counts: for records of equal name and priority, the folder appended first wins.
    for (FDirectoryArchive::Kind kind :
         {FDirectoryArchive::k_executableFolder, FDirectoryArchive::k_commonData, FDirectoryArchive::k_userData,
          FDirectoryArchive::k_currentFolder, FDirectoryArchive::k_driveRoot})
        append(directory(kind));
}

FSharedPtr<FFileArchive> FFileMountList::directory(FDirectoryArchive::Kind kind) const {
    // The kind must be from 2 to 9, as nothing is checked here; before mountDirectories the answer
    // is null.
    return m_directories[kind - 2];
}

void FFileMountList::append(const FSharedPtr<FFileArchive>& mount) { m_mounts.push_back(mount); }

void FFileMountList::mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record) {
    const FServiceUse<FZipArchiveService> zip(FEngine::k_slotZipArchives);
    if (!zip) F_RAISE(9, "Could not mount " << (record ? record->m_name : FString()) << ": no zip archive service");
    zip->mount(holder, record, m_key);
    append(holder);
}

FSharedPtr<FFileArchive> FFileMountList::mount(const FFilePtr& record) {
    // A holder with no object yet, which the service fills; the list and the caller then share it.
    const auto archive = FSharedPtr<FFileArchive>::empty();
    mount(archive, record);
    return archive;
}

FSharedPtr<FFileArchive> FFileMountList::mountFirst(const FString& pattern) {
    FFileSet found;
    list(found, pattern);
    return found.empty() ? FSharedPtr<FFileArchive>() : mount(*found.begin());
}

void FFileMountList::unmount(const FFileArchive* mount) {
    m_mounts.remove_if([mount](const FSharedPtr<FFileArchive>& m) { return m.get() == mount; });
}

void FFileMountList::list(FFileSet& into, const FString& pattern) const {
    for (const FSharedPtr<FFileArchive>& mount : m_mounts) {
        for (const FFilePtr& record : mount->list(pattern)) {
            // Names are compared one by one, exactly as stored. Records the caller already had in
            // the set compete too: a 6 gives way to a later 7, while a second 7 is dropped.
            const auto same =
                std::find_if(into.begin(), into.end(), [&](const FFilePtr& r) { return r->m_name == record->m_name; });
            if (same == into.end()) {
                into.insert(record);
            } else if (record->m_priority > (*same)->m_priority) {
                into.erase(same);
                into.insert(record);
            }
        }
    }
}

FInStreamPtr FFileMountList::openNumbered(std::int32_t folder, std::int32_t sub) const {
    // The dereference needs no test, because findNumbered raises rather than answer null.
    return openFile(*findNumbered(folder, sub));
}

FFilePtr FFileMountList::findNumbered(std::int32_t folder, std::int32_t sub) const {
    // As for names, the mount with the highest priority wins (update archives over the product's),
    // not the first in mount order: the archives are mounted in no meaningful order, so taking
    // the first would let the product archive hide an update's screen files.
    FFilePtr best;
    for (const FSharedPtr<FFileArchive>& mount : m_mounts) {
        FFilePtr record = mount->findNumbered(folder, sub);
        // Strictly greater, so on equal priority the earlier mount keeps its place.
        if (record && (!best || record->m_priority > best->m_priority)) best = std::move(record);
    }
    if (!best) F_RAISE(9, "Could not find file " << folder << ", " << sub);
    return best;
}

FInStreamPtr FFileMountList::open(const FString& pattern) const {
    FFileSet found;
    list(found, pattern);
    return found.empty() ? FInStreamPtr() : openFile(**found.begin());
}

FInStreamPtr FFileMountList::openFile(const FFile& record) const {
    // Goes straight to the record's own archive without searching the mounts; a record with no
    // archive gives none.
    return record.m_archive ? record.m_archive->open(record) : FInStreamPtr();
}

FString FFileMountList::md5Hex(const FString& pattern) const {
    const FInStreamPtr stream = open(pattern);
    if (!stream) return FString();
    Md5 md5;
    // Read once, as the total to reach. An empty file skips the loop and still gives 32 digits,
    // unlike a miss.
    const std::int64_t toRead = stream->remaining();
    std::int64_t totalRead = 0;
    char chunk[1024];
    while (totalRead < toRead) {
        // The last chunk is cut to what is left: 2500 bytes are asked for as 1024, 1024 and 452. A
        // shorter read is accepted and the loop asks again; only a read of nothing raises.
        const std::streamsize got = stream->sgetn(chunk, std::min<std::int64_t>(toRead - totalRead, sizeof chunk));
        if (got <= 0) F_RAISE(9, "totalRead (" << totalRead << ") == toRead (" << toRead << ")");
        md5.update(chunk, static_cast<std::size_t>(got));
        totalRead += got;
    }
    return md5.hex();
}

bool FFileMountList::remove(const FFile& record) {
    // The cast also gives null for a record without an archive, so that answers false too.
    if (!dynamic_cast<const FDirectoryArchive*>(record.m_archive)) return false;
    // Folder and name are joined with no separator added, so the folder must end in its own.
    // Without a folder, the bare name is resolved against the process's current directory.
    return DeleteFileW(((record.m_folder ? *record.m_folder : FString()) + record.m_name).c_str()) != FALSE;
}
