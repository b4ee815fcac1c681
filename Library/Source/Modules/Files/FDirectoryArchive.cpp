#include "Modules/Files/FDirectoryArchive.h"

#include "Utilities/FFileStreambuf.h"

#include "Win32/Windows.h"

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
