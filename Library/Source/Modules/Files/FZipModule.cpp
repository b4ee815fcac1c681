/*
 * Turns an archive file into a searchable table of entries, and an entry into a stream of its
 * bytes. The service wraps the file's stream in a new archive, and load() works from the end of
 * the file backwards: end record, central directory, then one record per entry, filed either by
 * number or by name. open() goes from a record to its local header for the place of the data,
 * picks a stored or deflated stream, adds decryption where needed and starts it. The archive's own
 * reads and its entry streams share one source, so readAt() takes that source's lock. load() must
 * have finished before anything is opened or looked up, since it sets the source, the data limit
 * and the numbered table.
 */
#include "Modules/Files/FZipModule.h"

#include "Modules/Files/FZLibModule.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

namespace {

constexpr std::uint32_t k_endSignature = 0x06054B50;
constexpr std::uint32_t k_centralSignature = 0x02014B50;
constexpr std::uint32_t k_localSignature = 0x04034B50;
constexpr std::int64_t k_endRecordSize = 22;
constexpr std::int64_t k_centralRecordSize = 46;
constexpr std::int64_t k_localRecordSize = 30;
// Leaves room for an archive comment of up to 1020 bytes: with a longer one the signature lies
// before the searched bytes and load() raises.
constexpr std::int64_t k_endSearchLength = 1024;
// The most bytes deflate makes of one byte of its input: a match of 258 bytes coded in two bits.
constexpr std::int64_t k_deflateMostRatio = 1032;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before it is shifted; as a plain int, a top byte of 0x80 or
// more would be shifted into the sign bit.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "ddd/nnnnnn_s..." files an entry by number: key = nnnnnn * 16 + s.
bool numberedKey(std::string_view name, std::uint32_t& key) {
    // The length test comes first because the positions up to 11 are read without further checks.
    // Whatever follows the twelfth character is ignored.
    if (name.size() < 12 || name[3] != '/' || name[10] != '_') return false;
    for (int i : {0, 1, 2, 4, 5, 6, 7, 8, 9, 11})
        if (!isDigit(name[static_cast<std::size_t>(i)])) return false;
    // "012/000345_2.dat" gives number 345 and key 345 * 16 + 2 = 5522. The three leading digits
    // must be digits but do not enter the key, so the same number under two such folders makes the
    // same key. The single last digit stays below 16 and cannot run into the next number.
    std::uint32_t number = 0;
    for (int i = 4; i < 10; ++i)
        number = number * 10 + static_cast<std::uint32_t>(name[static_cast<std::size_t>(i)] - '0');
    key = number * 16 + static_cast<std::uint32_t>(name[11] - '0');
    return true;
}

// Entry names are UTF-8 when they decode as such, else one character per byte.
FString entryName(std::string_view raw) {
    // Names are lowercased here, once, so a lookup by name has to use lower case too.
    FString name;
    if (!FString::tryFromUtf8(raw, name)) name = FString::fromAscii(raw);
    FFile::toLower(name);
    return name;
}

bool knownVersion(std::uint16_t version) {
    const unsigned low = version & 0xFF;
    return (version >> 8) == 0 && (low == 10 || low == 20 || low == 21 || low == 46);
}

bool knownMethod(std::uint16_t method) {
    const unsigned low = method & 0xFF;
    return (method >> 8) == 0 && (low == 0 || low == 8 || low == 9 || low == 12);
}

// Expects a method that knownMethod() has let through, which leaves only 0 for the default branch.
FZipFile::Method methodCode(std::uint16_t method) {
    switch (method) {
        case 8:
            return FZipFile::k_deflate;
        case 9:
            return FZipFile::k_deflate64;
        case 12:
            return FZipFile::k_method12;
        default:
            return FZipFile::k_stored;
    }
}

}  // namespace

void FZipModuleArchive::readAt(std::int64_t at, void* buffer, std::int64_t count) {
    // The lock spans the seek and the read: the stream has one position, and another thread moving
    // it in between would make this read return bytes from elsewhere.
    FScopedLock lock(m_source->m_lock);
    FInStreambuf& stream = *m_source->m_stream;
    const std::int64_t got = stream.pubseekpos(at, std::ios_base::in);
    if (got != at) F_RAISE(9, "pubseekpos (" << got << ") == offset (" << at << ")");
    const std::int64_t read = stream.sgetn(static_cast<char*>(buffer), count);
    // A short read counts as an error, so callers can use the whole buffer without checking a
    // length.
    if (read != count) F_RAISE(9, "sgetn (" << read << ") == size (" << count << ")");
}

void FZipModuleArchive::load(const FInStreamPtr& stream, const FFilePtr& from, const FZipKey& key) {
    // Has to come first, as readAt() reads through m_source.
    m_source = makeSharedPtr<FZipSource>(stream);
    m_record = from;
    m_name = makeSharedPtr<const FString>(from ? from->m_name : FString());
    m_key = key;
    const std::int64_t fileSize = m_source->m_stream->dataSize();

    // The end record: its signature read backwards, from the 19th byte before the end.
    const std::int64_t searchEnd = std::max<std::int64_t>(fileSize - 18, 0);
    // A file shorter than 1042 bytes is searched from its start; one of 18 bytes or fewer leaves
    // nothing to search and ends in the error below.
    const std::int64_t searchLength = std::min(k_endSearchLength, searchEnd);
    std::vector<unsigned char> tail(static_cast<std::size_t>(searchLength));
    readAt(searchEnd - searchLength, tail.data(), searchLength);
    static const unsigned char backwards[4] = {0x06, 0x05, 0x4B, 0x50};
    int step = 0;
    std::int64_t endRecord = -1;
    // Runs towards the start of the file, so the signature nearest the end wins when the bytes
    // occur more than once.
    for (std::int64_t i = searchLength - 1; i >= 0 && step < 4; --i) {
        const unsigned char byte = tail[static_cast<std::size_t>(i)];
        if (byte == backwards[step]) {
            ++step;
        } else {
            // A byte that breaks a match may itself begin one: for 06 06 05 4B 50, read backwards,
            // the second 06 restarts at step 1 instead of being lost. No longer fallback is needed
            // because 06 occurs only once in the signature.
            step = byte == backwards[0] ? 1 : 0;
        }
        // The fourth match is the signature's lowest byte, so i is where the record begins; adding
        // the start of the searched part makes it a file offset.
        if (step == 4) endRecord = searchEnd - searchLength + i;
    }
    if (step != 4) F_RAISE(9, "step (" << step << ") == 4");

    unsigned char end[k_endRecordSize];
    // Cannot run past the end of the file: the search stopped 18 bytes short of it, and those 18
    // bytes are the rest of a 22-byte record after its signature.
    readAt(endRecord, end, k_endRecordSize);
    if (le32(end) != k_endSignature) F_RAISE(9, "Invalid EOCD signature");
    if (le16(end + 4) != 0 || le16(end + 6) != 0) F_RAISE(9, "No disks on the archive");
    const std::uint16_t entries = le16(end + 8);
    if (entries != le16(end + 10)) F_RAISE(9, "All the elements in the CD");
    const std::int64_t directorySize = le32(end + 12);
    const std::int64_t directoryOffset = le32(end + 16);
    // Only a comment reaching past the end of the file is refused; extra bytes after the comment
    // are accepted.
    if (le16(end + 20) > fileSize - endRecord - k_endRecordSize) F_RAISE(9, "Comment size is inconsistent");

    // Everything the directory names must lie inside the file.
    const std::int64_t directoryStart = endRecord - directorySize;
    // The directory is placed by its size, back from the end record, and the offset it claims then
    // shows how much precedes the zip data. With the end record at 5000, size 600 and offset 4000,
    // the directory starts at 4400 and the archive at 400. Every local header offset is shifted by
    // that amount.
    m_archiveStart = directoryStart - directoryOffset;
    if (directoryStart < 0 || m_archiveStart < 0)
        F_RAISE(9, "Central directory (offset " << directoryOffset << ", size " << directorySize
                                                << ") does not fit before the end record (" << endRecord << ")");
    // Each record takes at least 46 bytes, so an impossible entry count is refused before the
    // directory is read.
    if (std::int64_t(entries) * k_centralRecordSize > directorySize)
        F_RAISE(
            9, "Central directory (size " << directorySize << ") is too small for " << unsigned(entries) << " entries");
    m_dataLimit = directoryStart;

    // The checks above keep directorySize within the bytes before the end record, so this buffer
    // is never larger than the file.
    std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
    readAt(directoryStart, directory.data(), directorySize);
    // Collected in a map first, which sorts by key and keeps the first entry of a repeated key.
    std::map<std::uint32_t, FSharedPtr<FZipFile>> numbered;
    const std::int32_t priority = from ? from->m_priority : 0;
    std::size_t at = 0;
    for (unsigned i = 0; i < entries; ++i) {
        // `at` never exceeds the directory's size, because it advances only after the whole record
        // was found to fit; the unsigned subtraction therefore cannot wrap.
        if (directory.size() - at < static_cast<std::size_t>(k_centralRecordSize))
            F_RAISE(9, "Central directory record " << i << " runs past the directory");
        const unsigned char* r = directory.data() + at;
        if (le32(r) != k_centralSignature) F_RAISE(9, "Invalid file signature");
        if (!knownVersion(le16(r + 6))) F_RAISE(9, "Not a known file version");
        const std::uint16_t flags = le16(r + 8);
        const std::uint16_t method = le16(r + 10);
        if (!knownMethod(method)) F_RAISE(9, "Not a known file method");
        if (le16(r + 34) != 0) F_RAISE(9, "Only one disk please!");
        const std::uint16_t nameLength = le16(r + 28);
        const std::uint16_t extraLength = le16(r + 30);
        const std::size_t recordLength = std::size_t(k_centralRecordSize) + nameLength + extraLength + le16(r + 32);
        // The fixed 46 bytes were checked above; this covers the name, extra field and comment,
        // and must precede the view of the name.
        if (directory.size() - at < recordLength)
            F_RAISE(9, "Central directory record " << i << " runs past the directory");
        const std::string_view rawName(reinterpret_cast<const char*>(r + k_centralRecordSize), nameLength);
        at += recordLength;

        auto entry = std::make_unique<FZipFile>();
        // open() accepts a record only when this points to the archive it is asked on.
        entry->m_archive = this;
        entry->m_name = entryName(rawName);
        entry->m_extension = FFile::extensionOf(entry->m_name);
        entry->m_folder = m_name;
        entry->m_size = le32(r + 24);
        entry->m_compressedSize = le32(r + 20);
        entry->m_headerOffset = m_archiveStart + le32(r + 42);
        entry->m_headerLength = static_cast<std::int32_t>(k_localRecordSize + nameLength + extraLength);
        entry->m_method = methodCode(method);
        entry->m_encrypted = (flags & 1) != 0;
        entry->m_plain = !entry->m_encrypted;
        entry->m_crc = le32(r + 16);
        // With a data descriptor the header's check byte is the high byte of the modification time.
        entry->m_checkByte = static_cast<std::uint8_t>((flags & 8) ? le16(r + 12) >> 8 : entry->m_crc >> 24);
        // An archive at priority 3 lists its plain entries at 3 and its encrypted ones at 100000;
        // at priority 7 both stay at 7.
        const bool favoured = priority == 6 || (priority >= 7 && priority <= 99999);
        entry->m_priority = entry->m_encrypted && !favoured ? 100000 : priority;
        // A first test with the smallest possible local header, which also keeps entryParams()
        // from reading a header beyond the data. The header's real name and extra lengths are
        // known only there, so the test is repeated then.
        if (entry->m_headerOffset + k_localRecordSize + entry->m_compressedSize > m_dataLimit)
            F_RAISE(9, "Entry " << entry->m_name << " (offset " << entry->m_headerOffset << ", size "
                                << entry->m_compressedSize << ") does not fit before the central directory ("
                                << m_dataLimit << ")");

        std::uint32_t key;
        // Tests the name as stored in the directory, not the decoded one. A numbered entry goes
        // only into the numbered table and is not added to m_files.
        if (numberedKey(rawName, key)) {
            numbered.emplace(key, FSharedPtr<FZipFile>::wrap(entry.release()));
        } else {
            m_files.insert(FFilePtr::wrap(entry.release()));
        }
    }
    m_numbered.clear();
    // The map yields its keys in ascending order, which the binary search in findNumbered()
    // depends on.
    for (auto& [key, entry] : numbered) m_numbered.push_back({key, std::move(entry)});
}

FZipEntryParams FZipModuleArchive::entryParams(const FZipFile& entry) {
    // The local header's own name and extra lengths place the data (its extra field may differ
    // from the central directory's).
    unsigned char header[k_localRecordSize];
    readAt(entry.m_headerOffset, header, k_localRecordSize);
    if (le32(header) != k_localSignature) F_RAISE(9, "Invalid file signature");
    FZipEntryParams params;
    // The stream gets a share of the source, the same one whose lock readAt() takes.
    params.source = m_source;
    params.dataStart = entry.m_headerOffset + k_localRecordSize + le16(header + 26) + le16(header + 28);
    // Sizes and CRC come from the directory's record, since the local header may hold zeros for
    // them.
    params.uncompressedSize = entry.m_size;
    params.compressedSize = entry.m_compressedSize;
    params.crc = entry.m_crc;
    if (params.dataStart + params.compressedSize > m_dataLimit)
        F_RAISE(9, "Entry " << entry.m_name << " (data " << params.dataStart << ", size " << params.compressedSize
                            << ") does not fit before the central directory (" << m_dataLimit << ")");
    return params;
}

FInStreamPtr FZipModuleArchive::open(const FFile& record) {
    const auto* entry = dynamic_cast<const FZipFile*>(&record);
    // A record of another kind or another archive answers null, while an entry of this archive
    // that cannot be read raises. Copies from findNumbered() pass, as they carry the same
    // m_archive.
    if (!entry || entry->m_archive != this) return nullptr;
    // load() lists entries of these two methods, so one of them does not stop the archive from
    // mounting; the refusal comes only when it is opened.
    if (entry->m_method == FZipFile::k_deflate64 || entry->m_method == FZipFile::k_method12)
        F_RAISE(9, "Unsupported compression method (" << (entry->m_method == FZipFile::k_deflate64 ? 9 : 12) << ")");
    if (entry->m_encrypted && !m_key)
        F_RAISE(9, "Encrypted entry " << entry->m_name << " cannot be opened: the setting ArchiveKey is missing");
    // The encryption header counts towards the compressed size but yields no entry bytes, so the
    // size checks below allow for it.
    const std::int64_t header = entry->m_encrypted ? FZipCryptStreambuf::k_headerSize : 0;
    if (entry->m_compressedSize < header) F_RAISE(9, "Encrypted entry " << entry->m_name << " is too short");
    const FZipEntryParams params = entryParams(*entry);
    FSubStreambuf* stream = nullptr;
    switch (entry->m_method) {
        case FZipFile::k_stored:
            if (params.compressedSize != params.uncompressedSize + header)
                F_RAISE(9, "Stored entry " << entry->m_name << ": compressed size (" << params.compressedSize
                                           << ") == size (" << params.uncompressedSize << ") + " << header);
            stream = new FZipStoredStreambuf(params);
            break;
        case FZipFile::k_deflate: {
            // The size is the readers' to allocate before a byte is inflated: one its compressed
            // bytes cannot make is refused here.
            if (params.uncompressedSize > (params.compressedSize - header) * k_deflateMostRatio)
                F_RAISE(9, "Damaged entry " << entry->m_name << ": size (" << params.uncompressedSize
                                            << ") <= " << k_deflateMostRatio << " * compressed size ("
                                            << params.compressedSize - header << ")");
            // Looked up only for deflated entries; stored ones open without the service.
            const FServiceUse<FZLibStreamService> zlib(FEngine::k_slotZlib);
            if (!zlib) F_RAISE(9, "Deflated entry " << entry->m_name << ": no zlib stream service");
            stream = zlib->makeInflateStream(params);
            break;
        }
        default:
            F_RAISE(9, "Unknown compression method");
    }
    // Held at once, so that an error while the filter reads its header frees the stream.
    const FInStreamPtr held = FInStreamPtr::wrap(stream);
    if (!held) return held;  // the heap had no memory: the stream is gone already
    if (entry->m_encrypted)
        stream->setFilter(std::make_unique<FZipCryptStreambuf>(*stream, *m_key, entry->m_checkByte));
    // Comes after the filter is set: starting a deflated stream may set a worker reading at once,
    // and it would inflate bytes not yet decrypted.
    stream->start();
    return held;
}

FFilePtr FZipModuleArchive::findNumbered(std::int32_t folder, std::int32_t sub) {
    const std::uint32_t base = static_cast<std::uint32_t>(folder) * 16;
    const auto find = [this](std::uint32_t key) {
        // Finds the first key not below the wanted one, which may be a larger key, hence the
        // equality test.
        const auto it = std::lower_bound(m_numbered.begin(), m_numbered.end(), key,
                                         [](const Numbered& n, std::uint32_t k) { return n.key < k; });
        return it != m_numbered.end() && it->key == key ? it->record.get() : nullptr;
    };
    // A negative sub index counts as 0. An entry missing under its sub index falls back to sub
    // index 0: for 345 and 2, key 5522 is tried first, then 5520.
    const FZipFile* found = find(base + static_cast<std::uint32_t>(std::max(sub, 0)));
    if (!found && sub > 0) found = find(base);
    // Each call answers a fresh copy, so a caller changing its record leaves the table as it was.
    return found ? FFilePtr::wrap(new FZipFile(*found)) : nullptr;
}

FInStreamPtr FZipModuleArchive::openNumbered(std::int32_t folder, std::int32_t sub) {
    const FFilePtr record = findNumbered(folder, sub);
    return record ? open(*record) : FInStreamPtr();
}

FSharedPtr<FFileArchive> FZipModule::mount(const FFilePtr& record, const FZipKey& key) {
    // An empty handle for the service to fill; an error raised on the way passes through to the
    // caller.
    const auto archive = FSharedPtr<FFileArchive>::empty();
    m_service.mount(archive, record, key);
    return archive;
}

FSharedPtr<FFileArchive> FZipModule::mount(const FFilePtr& record, const FInStreamPtr& stream, const FZipKey& key) {
    const auto archive = FSharedPtr<FFileArchive>::empty();
    m_service.mount(archive, record, stream, key);
    return archive;
}

void FZipModule::Service::mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record, const FZipKey& key) {
    // The record is opened by the archive that lists it, so an archive stored inside another
    // mounts the same way. A null record or one without an archive ends in the error below, with
    // an empty name for the null one.
    const FInStreamPtr stream = record && record->m_archive ? record->m_archive->open(*record) : FInStreamPtr();
    if (!stream) F_RAISE(15, "Could not open file " << (record ? record->m_name : FString()));
    mount(holder, record, stream, key);
}

void FZipModule::Service::mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record,
                                const FInStreamPtr& stream, const FZipKey& key) {
    auto* archive = new FZipModuleArchive;
    // Owned before load() runs, so an error raised there frees the half-built archive.
    const FSharedPtr<FFileArchive> held = FSharedPtr<FFileArchive>::wrap(archive);
    if (!held) return;  // the heap had no memory: the archive is gone already
    archive->load(stream, record, key);
    // Reached only after load() has succeeded, which is what leaves the holder untouched on an
    // error.
    moveResult(holder, held);
}
