#include "Modules/Files/FFileModule.h"

#include "Modules/Core/FProcessModule.h"
#include "Modules/Files/FZipModule.h"
#include "Utilities/FDebug.h"
#include "Utilities/FFileStreambuf.h"
#include "Utilities/FLog.h"
#include "Utilities/FMd5.h"
#include "Utilities/FUtilPlatformServices.h"

#include "Win32/Windows.h"

#include <algorithm>

namespace {

bool isSeparator(char16_t c) { return c == u'.' || c == u'/' || c == u'\\'; }

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

char16_t fold(char16_t c) { return c == u'\\' ? u'/' : lowerAscii(c); }

// The engine's MD5 over a stream, fed in chunks of up to 1024 bytes.
class Md5 {
public:
    Md5() { md5Init(m_context); }

    void update(const void* bytes, std::size_t length) { md5Update(m_context, bytes, length); }
    FString hex() {
        md5Final(m_context);
        static const char16_t digits[] = u"0123456789abcdef";
        FString text;
        for (std::uint8_t byte : m_context.digest) {
            text.push_back(digits[byte >> 4]);
            text.push_back(digits[byte & 15]);
        }
        return text;
    }

private:
    FMd5Context m_context;
};

}  // namespace

// Records

void FFile::toLower(FString& name) {
    for (char16_t& c : name) c = lowerAscii(c);
}

FString FFile::extensionOf(const FString& name) { return fileExtensionOf(name); }

FFilePtr FFile::findByName(const FString& name, FFileArchive& mount) {
    const FFileSet found = mount.list(name);
    if (found.empty()) F_RAISE(9, "No file is named: " << name);
    if (found.size() > 1) F_RAISE(9, "There are two files or more with the same file name: " << name);
    return *found.begin();
}

bool FFile::matches(const FString& name, const FString& pattern) {
    std::size_t n = name.size();
    std::size_t p = pattern.size();
    while (p > 0) {
        const char16_t pc = fold(pattern[p - 1]);
        if (pc == u'*') {
            // The pattern characters between the star and the start of its section must face
            // the start of the name's section.
            std::size_t sectionPattern = p - 1;
            while (sectionPattern > 0 && !isSeparator(pattern[sectionPattern - 1])) --sectionPattern;
            const std::size_t counted = p - 1 - sectionPattern;
            for (std::size_t i = sectionPattern; i < p - 1; ++i)
                if (pattern[i] == u'?') F_RAISE(3, "Can't seek for two \"any\" in the same section" << pattern);
            std::size_t sectionName = n;
            while (sectionName > 0 && !isSeparator(name[sectionName - 1])) --sectionName;
            if (n - sectionName < counted) return false;
            n = sectionName + counted;
            --p;
            continue;
        }
        if (n == 0) return false;
        const char16_t nc = fold(name[n - 1]);
        if (pc == u'?') {
            if (isSeparator(nc)) return false;
        } else if (pc != nc) {
            return false;
        }
        --n;
        --p;
    }
    return n == 0;
}

// Mount base

FFileArchive::~FFileArchive() {
    m_files.clear();
    untrack();
}

FFileSet FFileArchive::list(const FString& pattern) {
    FFileSet found;
    for (const FFilePtr& record : m_files)
        if (FFile::matches(record->m_name, pattern)) found.insert(record);
    return found;
}

FOutStreamPtr FFileArchive::create(const FString&, std::int32_t) { return nullptr; }

FString FFileArchive::rootPath() const { return FString(); }

// Directory mounts

namespace {

const char16_t k_maker[] = u"Kavro";

bool endsWithSeparator(const FString& path) { return !path.empty() && (path.back() == u'\\' || path.back() == u'/'); }

FString withSeparator(FString path) {
    if (!path.empty() && !endsWithSeparator(path)) path += u'\\';
    return path;
}

// A special folder of the shell, for its current path; made when missing.
FString shellFolder(int folder) {
    WCHAR path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path)))
        return FString();
    return FString(path);
}

// Appends the given levels to `path`, creating each folder in turn (errors ignored). Without a
// base folder the root names no folder, rather than folders under the current one.
FString appendCreated(FString path, std::initializer_list<const char16_t*> levels) {
    if (path.empty()) return path;
    path = withSeparator(path);
    for (const char16_t* level : levels) {
        path += level;
        CreateDirectoryW(path.c_str(), nullptr);
        path += u'\\';
    }
    return path;
}

// A path filled in by a call that answers the length it needs when the buffer is too small.
template <typename Call>
FString systemPath(Call call) {
    std::u16string buffer(MAX_PATH, u'\0');
    for (;;) {
        const DWORD length = call(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return FString();
        if (length < buffer.size()) return FString(buffer.substr(0, length));
        buffer.resize(length + 1);
    }
}

FString executableFolder() {
    const FString file = systemPath([](DWORD size, LPWSTR buffer) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer, size);
        return length == size ? size + MAX_PATH : length;
    });
    const std::size_t slash = file.find_last_of(u"\\/");
    return slash == FString::npos ? FString() : FString(file.substr(0, slash + 1));
}

// A name under the mount's root; a name holding a drive (":") is a full path already.
FString underRoot(const FFileArchive& mount, const FString& name) {
    return name.find(u':') != FString::npos ? name : FString(mount.rootPath() + name);
}

}  // namespace

FDirectoryArchive::FDirectoryArchive(Kind kind, const FString& application)
    : m_kind(kind), m_application(application) {}

std::int32_t FDirectoryArchive::priorityOf(Kind kind) {
    switch (kind) {
        case k_executableFolder:
            return 1;
        case k_commonData:
            return 2;
        case k_userData:
            return 3;
        default:
            return 4;
    }
}

FString FDirectoryArchive::rootPath() const {
    switch (m_kind) {
        case k_executableFolder:
            return withSeparator(executableFolder());
        case k_commonData:
            return appendCreated(shellFolder(CSIDL_COMMON_APPDATA), {k_maker, m_application.c_str()});
        case k_userData:
            return appendCreated(shellFolder(CSIDL_APPDATA), {k_maker, m_application.c_str()});
        case k_currentFolder:
            return withSeparator(
                systemPath([](DWORD size, LPWSTR buffer) { return GetCurrentDirectoryW(size, buffer); }));
        case k_relative:
            return FString();
        case k_commonProgramFiles:
            return appendCreated(shellFolder(CSIDL_PROGRAM_FILES_COMMON), {k_maker, k_maker});
        case k_temporary:
            return withSeparator(systemPath([](DWORD size, LPWSTR buffer) { return GetTempPathW(size, buffer); }));
        case k_driveRoot:
            // The error reporter keeps no drive letter here: the mount names no folder.
            return FString();
    }
    return FString();
}

FFileSet FDirectoryArchive::list(const FString& pattern) {
    FFileSet found;
    const FString root = rootPath();
    if (root.empty() && m_kind != k_relative) return found;  // a root that names no folder
    FString path = root + pattern;
    std::replace(path.begin(), path.end(), u'/', u'\\');
    const std::size_t slash = path.rfind(u'\\');
    const auto folder =
        makeSharedPtr<const FString>(slash == FString::npos ? FString() : FString(path.substr(0, slash + 1)));
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(path.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        auto record = makeSharedPtr<FFile>();
        record->m_archive = this;
        record->m_name = FString(data.cFileName);
        FFile::toLower(record->m_name);
        record->m_extension = FFile::extensionOf(record->m_name);
        record->m_folder = folder;
        record->m_priority = priorityOf(m_kind);
        record->m_size = static_cast<std::int64_t>(std::uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
        record->m_plain = true;
        found.insert(std::move(record));
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

FInStreamPtr FDirectoryArchive::open(const FFile& record) {
    return FInStreamPtr::wrap(
        new FFileStreambufInInterface((record.m_folder ? *record.m_folder : FString()) + record.m_name));
}

FInStreamPtr FDirectoryArchive::openNumbered(std::int32_t, std::int32_t) { return nullptr; }

FFilePtr FDirectoryArchive::findNumbered(std::int32_t, std::int32_t) { return nullptr; }

FOutStreamPtr FDirectoryArchive::create(const FString& name, std::int32_t cap) {
    if (m_kind != k_relative && name.find(u':') == FString::npos && rootPath().empty()) return nullptr;
    return FOutStreamPtr::wrap(new FFileStreambufOutInterface(underRoot(*this, name), cap));
}

void createDirectories(const FFileArchive& mount, const FString& path) {
    FString full = underRoot(mount, path) + u'\\';
    for (std::size_t i = 1; i < full.size(); ++i)
        if (full[i] == u'\\' || full[i] == u'/') CreateDirectoryW(full.substr(0, i).c_str(), nullptr);
}

// Configuration

std::optional<std::int32_t> updateArchivePriority(const FString& extension) {
    if (extension.size() != 4 || extension[0] != u'.' || lowerAscii(extension[1]) != u'u') return std::nullopt;
    const auto value = [](char16_t c) -> std::int32_t {
        c = lowerAscii(c);
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'z') return c - u'a';
        return 0;
    };
    return 7 + 36 * value(extension[2]) + value(extension[3]);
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

// Mount list

FFileMountList::FFileMountList(const FZipKey& key) : m_key(key) {}

void FFileMountList::mountDirectories(const FString& application) {
    for (int kind = FDirectoryArchive::k_executableFolder; kind <= FDirectoryArchive::k_driveRoot; ++kind)
        m_directories[kind - 2] = FSharedPtr<FFileArchive>::wrap(
            new FDirectoryArchive(static_cast<FDirectoryArchive::Kind>(kind), application));
    for (FDirectoryArchive::Kind kind :
         {FDirectoryArchive::k_executableFolder, FDirectoryArchive::k_commonData, FDirectoryArchive::k_userData,
          FDirectoryArchive::k_currentFolder, FDirectoryArchive::k_driveRoot})
        append(directory(kind));
}

FSharedPtr<FFileArchive> FFileMountList::directory(FDirectoryArchive::Kind kind) const {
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
    return openFile(*findNumbered(folder, sub));
}

FFilePtr FFileMountList::findNumbered(std::int32_t folder, std::int32_t sub) const {
    // As for names, the mount with the highest priority wins (update archives over the product's).
    FFilePtr best;
    for (const FSharedPtr<FFileArchive>& mount : m_mounts) {
        FFilePtr record = mount->findNumbered(folder, sub);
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
    return record.m_archive ? record.m_archive->open(record) : FInStreamPtr();
}

FString FFileMountList::md5Hex(const FString& pattern) const {
    const FInStreamPtr stream = open(pattern);
    if (!stream) return FString();
    Md5 md5;
    const std::int64_t toRead = stream->remaining();
    std::int64_t totalRead = 0;
    char chunk[1024];
    while (totalRead < toRead) {
        const std::streamsize got = stream->sgetn(chunk, std::min<std::int64_t>(toRead - totalRead, sizeof chunk));
        if (got <= 0) F_RAISE(9, "totalRead (" << totalRead << ") == toRead (" << toRead << ")");
        md5.update(chunk, static_cast<std::size_t>(got));
        totalRead += got;
    }
    return md5.hex();
}

bool FFileMountList::remove(const FFile& record) {
    if (!dynamic_cast<const FDirectoryArchive*>(record.m_archive)) return false;
    return DeleteFileW(((record.m_folder ? *record.m_folder : FString()) + record.m_name).c_str()) != FALSE;
}

// Module

FFileModule::FFileModule() : m_mounts(readArchiveKey()) {
    m_mounts.mountDirectories(applicationName());
    m_service.publish();
}

FFileModule::~FFileModule() {
    // Callers on other threads find no service from here on (those inside finish first).
    m_service.withdraw();
}

void FFileModule::Service::mountFirst(const FSharedPtr<FFileArchive>& holder, const FString& pattern) {
    FFileSet found;
    m_mounts.list(found, pattern);
    if (!found.empty()) mount(holder, *found.begin());
}

void FFileModule::Service::mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record) {
    m_mounts.mount(holder, record);
}

void FFileModule::Service::openNumbered(const FInStreamPtr& holder, std::int32_t folder, std::int32_t sub) {
    moveResult(holder, m_mounts.openNumbered(folder, sub));
}

FFilePtr FFileModule::Service::findNumbered(std::int32_t folder, std::int32_t sub) {
    return m_mounts.findNumbered(folder, sub);
}

void FFileModule::Service::open(const FInStreamPtr& holder, const FString& pattern) {
    moveResult(holder, m_mounts.open(pattern));
}

void FFileModule::Service::openFile(const FInStreamPtr& holder, const FFile& record) {
    moveResult(holder, m_mounts.openFile(record));
}

FSharedPtr<FFileArchive> FFileModule::Service::directory(FDirectoryArchive::Kind kind) {
    if (kind < FDirectoryArchive::k_executableFolder || kind > FDirectoryArchive::k_temporary) return nullptr;
    return m_mounts.directory(kind);
}
