/*
 * Turns Windows-style paths into ones that exist on a case-sensitive Linux file system, and holds
 * the file helpers around them. A lookup first normalises the text, then tries the exact spelling,
 * and only after a miss walks the names one by one, asking a case-folded index of the folder for
 * each name not found as spelt. The indexes sit in one process-wide cache behind a mutex and are
 * checked against the folder's modification time before use. Replacing a file depends on its order
 * of steps: temporary file, flush, rename, then a flush of the folder.
 */
#include "Win32/Path.h"

#include "Win32/File.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::path {

namespace {

// An empty folder gives the bare name, so relative paths stay relative, and a folder already
// ending in "/" gets no second one: "/" and "a" give "/a".
std::string join(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out = folder;
    if (out.back() != '/') out += '/';
    out.append(name);
    return out;
}

// The entries of one folder by folded name, so that names spelt in another case than on disk
// (the engine asks for lower-case names) cost one look at the folder instead of a scan. An index
// is kept only while the folder's modification time is unchanged, and only when that time was
// over a second old when the folder was read: a change within the same clock step as the read
// could otherwise go unseen.
struct FolderIndex {
    timespec modified{};
    std::unordered_map<std::string, std::string> names;  // folded name -> first real name in sorted order
};

// Keyed by device and inode rather than by path, so one folder reached through different spellings
// or links shares one index. The lock guards the whole map.
struct FolderCache {
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, FolderIndex> folders;
};

FolderCache& folderCache() {
    static FolderCache* cache = new FolderCache;  // outlives every static destructor
    return *cache;
}

// When the map holds this many folders it is emptied before the next insert. That costs only
// rereads, since an index can be rebuilt from disk.
constexpr std::size_t k_cachedFolders = 64;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Returns false only when the folder cannot be opened. An empty folder name means the current
// directory, as it does in join.
bool readFolder(const std::string& folder, FolderIndex& index) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        auto [it, added] = index.names.try_emplace(foldUtf8(name), name);
        if (!added && name < it->second) it->second = name;  // the same choice whatever the entry order
    }
    ::closedir(dir);
    return true;
}

// Finds `name` among the entries of `folder` without regard to case.
bool findIgnoringCase(const std::string& folder, std::string_view name, std::string& found) {
    // The time is taken before the entries are read. A change during the read then leaves the
    // index with an older time than the folder has, and the next lookup rebuilds it.
    struct stat st;
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    const std::string key = foldUtf8(name);
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    FolderCache& cache = folderCache();
    {
        // The lock covers only the map, not the reading of a folder. Two threads may therefore
        // build the same index at once, and the later one replaces the earlier.
        std::lock_guard guard(cache.lock);
        const auto it = cache.folders.find(id);
        if (it != cache.folders.end() && sameTime(it->second.modified, st.st_mtim)) {
            const auto hit = it->second.names.find(key);
            // A current index also settles misses: a name not in it is not in the folder, so the
            // disk is not read again.
            if (hit == it->second.names.end()) return false;
            found = hit->second;
            return true;
        }
    }
    FolderIndex index;
    index.modified = st.st_mtim;
    if (!readFolder(folder, index)) return false;
    const auto hit = index.names.find(key);
    const bool any = hit != index.names.end();
    // The name must be copied out here, because the index, and the string that hit points to, may
    // be moved into the cache below.
    if (any) found = hit->second;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Only whole seconds are compared, so a difference of 1 proves little: 10.9 to 11.0 is a tenth
    // of a second. A difference of 2 means that more than one second has passed.
    if (now.tv_sec - st.st_mtim.tv_sec >= 2) {
        std::lock_guard guard(cache.lock);
        if (cache.folders.size() >= k_cachedFolders) cache.folders.clear();
        cache.folders[id] = std::move(index);
    }
    return any;
}

}  // namespace

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Tells a missing last name from a missing folder, which errorFromErrno cannot do from ENOENT
// alone.
DWORD Resolved::missingError() const {
    switch (state) {
        case State::Exists:
            return ERROR_SUCCESS;
        case State::MissingLeaf:
            return ERROR_FILE_NOT_FOUND;
        case State::MissingFolder:
            return ERROR_PATH_NOT_FOUND;
        case State::Invalid:
            break;
    }
    return ERROR_INVALID_NAME;
}

Resolved resolve(std::string_view utf8Path) {
    Resolved result;
    std::string text(utf8Path);
    std::replace(text.begin(), text.end(), '\\', '/');
    // The separators are already replaced, so the long-path prefix "\\?\" shows up here as "//?/".
    if (text.rfind("//?/", 0) == 0) text.erase(0, 4);
    bool drive = false;
    // Setting bit 0x20 maps "A" to "Z" onto "a" to "z" and brings no other character into that
    // range, so one check covers both cases.
    if (text.size() >= 2 && text[1] == ':' && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z')) {
        text.erase(0, 2);  // one drive: "C:\" is the root
        drive = true;
    }
    // Empty text is a missing folder, but a lone "C:" goes on with no names and ends as ".".
    // Likewise "C:a" becomes the relative path "a".
    if (text.empty() && !drive) {
        result.state = Resolved::State::MissingFolder;
        return result;
    }
    const bool absolute = !text.empty() && text[0] == '/';

    // These views point into text, which must stay unchanged for as long as they are used.
    std::vector<std::string_view> names;
    const std::string_view view = text;
    for (std::size_t start = 0; start <= view.size();) {
        std::size_t end = view.find('/', start);
        if (end == std::string_view::npos) end = view.size();
        const std::string_view name = view.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        // A ".." removes the name before it, unless that is itself a ".." kept at the start of a
        // relative path: "a/../../b" becomes "../b".
        if (name == ".." && !names.empty() && names.back() != "..") {
            names.pop_back();
        } else if (name == ".." && absolute) {
            continue;  // ".." of the root is the root
        } else {
            names.push_back(name);
        }
    }

    std::string exact = absolute ? "/" : "";
    for (const std::string_view name : names) exact = join(exact, name);
    if (exact.empty()) exact = ".";
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as existing. With
    // no names left the path is "/" or ".", which needs no lookup.
    if (::lstat(exact.c_str(), &st) == 0 || names.empty()) {
        result.path = std::move(exact);
        result.state = Resolved::State::Exists;
        return result;
    }

    // Common slow case: a folder spelt right, its last name missing or spelt in another case.
    std::string folder = absolute ? "/" : "";
    std::size_t first = 0;
    if (names.size() > 1) {
        std::string parent = folder;
        for (std::size_t i = 0; i + 1 < names.size(); ++i) parent = join(parent, names[i]);
        // If the parent exists as spelt, only the last name needs the search. Otherwise first
        // stays 0 and the walk starts at the top, correcting the case of each name on the way.
        if (isDirectory(parent)) {
            folder = std::move(parent);
            first = names.size() - 1;
        }
    }
    for (std::size_t i = first; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        std::string candidate = join(folder, names[i]);
        std::string found;
        if (::lstat(candidate.c_str(), &st) != 0) {
            if (findIgnoringCase(folder, names[i], found)) {
                // Continue with the spelling on disk, so that the next names are looked up in the
                // real folder.
                candidate = join(folder, found);
            } else if (last) {
                result.path = std::move(candidate);
                result.state = Resolved::State::MissingLeaf;
                return result;
            } else {
                // The names after the missing one are appended as spelt, so the caller gets the
                // full path and not just the part that was reached.
                for (std::size_t k = i + 1; k < names.size(); ++k) candidate = join(candidate, names[k]);
                result.path = std::move(candidate);
                result.state = Resolved::State::MissingFolder;
                return result;
            }
        }
        // A file in the middle of the path ends the walk, and the path returned stops at that
        // file.
        if (!last && !isDirectory(candidate)) {
            result.path = std::move(candidate);
            result.state = Resolved::State::MissingFolder;
            return result;
        }
        folder = std::move(candidate);
    }
    result.path = std::move(folder);
    result.state = Resolved::State::Exists;
    return result;
}

Resolved resolve(LPCWSTR path) {
    std::string utf8;
    // A null path or a failed conversion returns the default result, whose state is Invalid.
    if (!path || !toUtf8(path, utf8)) return Resolved{};
    return resolve(std::string_view(utf8));
}

// Several errno values share one code, and those without a case become ERROR_GEN_FAILURE. ENOENT
// is reported as a missing file even if a folder was what was missing.
DWORD errorFromErrno(int error) {
    switch (error) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        default:
            return ERROR_GEN_FAILURE;
    }
}

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    // The strings in entry point into this buffer, so it must live until the folder name has been
    // copied into the returned string.
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "/";
}

// A relative value is ignored just like an unset one.
std::string xdgDirectory(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    return join(homeDirectory(), fallbackUnderHome);
}

bool createDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    // The search starts at 1 to skip a leading "/". For "/a/b" it makes "/a", then finds no
    // further slash and makes the whole path. EEXIST is accepted, so folders already there, or
    // made meanwhile by another process, do no harm.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
        if (end == std::string::npos) break;
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the result is checked
    // once more.
    return isDirectory(path);
}

// Best effort: no failure is reported to the caller.
void syncDirectory(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned> s_counter{0};
    // The process id and counter keep concurrent writers apart. The file sits beside its target
    // because rename cannot cross file systems.
    const std::string temporary =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    // write may take only part of the bytes, so the loop goes on from done. An interrupted call is
    // repeated, and a result of 0 counts as failure rather than looping forever. Empty input skips
    // the loop and gives an empty file.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close stands on the left so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // unlink may change errno, and the caller should see the error that made the write fail.
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    // The rename is an entry in the folder, so it needs a flush of its own to survive a crash.
    syncDirectory(parentOf(path));
    return true;
}

namespace {

// The Unix epoch, 0 seconds, gives 116444736000000000 ticks, split into high 0x019DB1DE and low
// 0xD53E8000.
FILETIME toFileTime(const timespec& t) {
    // 100 ns steps since 1601-01-01.
    const std::int64_t seconds = static_cast<std::int64_t>(t.tv_sec) + 11644473600LL;
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(seconds) * 10000000ULL + static_cast<std::uint64_t>(t.tv_nsec / 100);
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

bool entryInfo(const std::string& path, EntryInfo& info) {
    struct stat st;
    // When the target of a link is missing, lstat describes the link itself. If both calls fail,
    // info is left untouched.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        info.attributes = FILE_ATTRIBUTE_DIRECTORY;
        info.size = 0;
    } else {
        // Only the owner's write bit counts, not whether this process may really write the file.
        info.attributes = (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
        info.size = static_cast<std::uint64_t>(st.st_size);
    }
    info.changed = toFileTime(st.st_ctim);
    info.accessed = toFileTime(st.st_atim);
    info.written = toFileTime(st.st_mtim);
    return true;
}

std::string executablePath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        // readlink adds no terminator and cuts long results silently. A result that fills the
        // buffer may be cut, so it is retried at twice the size; only a shorter one is known to be
        // whole.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Trailing separators go first, so "C:\a\b\" gives "b" and a path of separators alone gives an
// empty name. The result points into the caller's text.
std::string_view lastName(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Works on the text alone: "a/b" gives "a", "/a" gives "/", and "a/b/" gives "a/b" because the
// trailing slash counts.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

template <typename Char>
DWORD copyOutText(std::basic_string_view<Char> text, Char* buffer, DWORD size) {
    // Equality fails too, since the terminator needs a unit: three units of text with size 3
    // return 4, and with size 4 return 3. A result below size therefore means the text was copied.
    if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD copyOut(std::u16string_view text, LPWSTR buffer, DWORD size) { return copyOutText(text, buffer, size); }

}  // namespace win32::path
