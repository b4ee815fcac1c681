// Zip archives mounted into the file system: FZipModule builds an FZipModuleArchive from a
// listed file. An archive reads its end record and central directory once, keeps one record
// per named entry and a sorted table of numbered entries, and opens any entry as a stream.
// Entries are stored or deflated, optionally with traditional encryption.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Core/FModule.h"
#include "Modules/Files/FZipStreambuf.h"

#include <cstdint>
#include <vector>

// One named entry of an archive.
class FZipFile : public FFile {
public:
    enum Method : std::int32_t { k_stored = 0, k_deflate = 1, k_deflate64 = 2, k_method12 = 3 };

    std::uint32_t m_compressedSize = 0;
    std::int64_t m_headerOffset = 0;  // absolute offset of the local header
    std::int32_t m_headerLength = 0;  // 30 + name length + extra length of the central record
    Method m_method = k_stored;
    bool m_encrypted = false;
    std::uint32_t m_crc = 0;
    std::uint8_t m_checkByte = 0;  // what the decrypted encryption header ends with
};

// Without key material the encrypted entries do not open: they raise the corrupted-file error
// naming the missing setting. Plain entries read as usual.
class FZipModuleArchive : public FFileArchive {
public:
    FZipModuleArchive() = default;

    // Reads the end record and the central directory of `stream`, the archive file listed as
    // `from`. Raises the corrupted-file error for anything that is not a sound archive.
    // Mounting thread, once.
    void load(const FInStreamPtr& stream, const FFilePtr& from, const FZipKey& key);

    // A started stream over an entry of this archive. Deflated entries need the zlib stream
    // service. Any thread.
    FInStreamPtr open(const FFile& record) override;
    FInStreamPtr openNumbered(std::int32_t folder, std::int32_t sub) override;
    FFilePtr findNumbered(std::int32_t folder, std::int32_t sub) override;

    // Bytes before the archive's data in its file (a stub), 0 for a plain zip file.
    std::int64_t archiveStart() const { return m_archiveStart; }

private:
    // A numbered entry keeps its central directory record, like a named one, rather than being
    // read again from its local header when looked up: a local header written with a data
    // descriptor holds sizes and CRC of 0.
    struct Numbered {
        std::uint32_t key;  // number * 16 + sub index
        FSharedPtr<FZipFile> record;
    };

    void readAt(std::int64_t at, void* buffer, std::int64_t count);
    FZipEntryParams entryParams(const FZipFile& entry);

    std::int64_t m_archiveStart = 0;
    std::int64_t m_dataLimit = 0;  // entry data ends before the central directory
    FFilePtr m_record;
    FSharedPtr<const FString> m_name;
    FSharedPtr<FZipSource> m_source;
    FZipKey m_key;
    std::vector<Numbered> m_numbered;  // sorted by key, first entry of each key
};

// The zip archive service (the zip-archives slot). Both operations work at once on the calling
// thread and raise the corrupted-file error for a file that is not a sound archive; the holder
// is then left as it was. Any thread.
class FZipArchiveService : public FEngineInterface {
public:
    FZipArchiveService() : FEngineInterface(FEngine::k_slotZipArchives) {}

    // Opens `record` through its own mount, loads it as a new archive and moves that into
    // `holder` (the caller's result).
    virtual void mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record, const FZipKey& key) = 0;
    // The same with a stream the caller opened.
    virtual void mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record, const FInStreamPtr& stream,
                       const FZipKey& key) = 0;
};

class FZipModule : public FModule {
public:
    // Main thread. Publishes the zip archive service.
    FZipModule() = default;

    int startGroup() const override { return 11; }

    FZipArchiveService& service() { return m_service; }

    // The service's operations answering a new handle. Any thread.
    FSharedPtr<FFileArchive> mount(const FFilePtr& record, const FZipKey& key);
    FSharedPtr<FFileArchive> mount(const FFilePtr& record, const FInStreamPtr& stream, const FZipKey& key);

private:
    class Service : public FZipArchiveService {
    public:
        void mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record, const FZipKey& key) override;
        void mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record, const FInStreamPtr& stream,
                   const FZipKey& key) override;
    };

    Service m_service;
};
