// File handles over POSIX descriptors: opening by creation disposition, transfers, seeking, size.
#include "Win32/File.h"

#include "Win32/HandleTable.h"
#include "Win32/KernelInternal.h"
#include "Win32/Path.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using win32::path::fail;

// Ties a descriptor to the access it was opened with. openResolved creates the object and
// registers it as a handle; the file calls below get it back through lookupFile and test its flags
// before they touch the descriptor.
class FileObject : public win32::KernelObject {
public:
    FileObject(int fd, bool canRead, bool canWrite, bool overlapped)
        : m_fd(fd), m_canRead(canRead), m_canWrite(canWrite), m_overlapped(overlapped) {}
    // Runs when the last shared_ptr goes, so a read still queued in ReadWorker holds the
    // descriptor open past the closing of its handle.
    ~FileObject() override { ::close(m_fd); }
    // A copy would close the same descriptor a second time, perhaps after its number had been
    // reused for another file.
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return m_fd; }
    bool canRead() const { return m_canRead; }
    bool canWrite() const { return m_canWrite; }
    bool overlapped() const { return m_overlapped; }

private:
    int m_fd;
    // The access that was asked for, not what the descriptor allows: access 0 still opens
    // O_RDONLY, and this flag is what makes ReadFile refuse.
    bool m_canRead;
    bool m_canWrite;
    bool m_overlapped;  // transfers name their position; there is no file pointer to use
};

// Status values stored in OVERLAPPED::Internal.
constexpr ULONG_PTR k_statusSuccess = 0;
// These go into the record, while the last error gets a Win32 code: a positioned read at the end
// stores this value and reports ERROR_HANDLE_EOF.
constexpr ULONG_PTR k_statusEndOfFile = 0xC0000011u;
constexpr ULONG_PTR k_statusUnsuccessful = 0xC0000001u;

// The returned shared_ptr keeps the object, and so its descriptor, alive for the whole of the
// calling function.
std::shared_ptr<FileObject> lookupFile(HANDLE handle) { return win32::lookupHandleAs<FileObject>(handle); }

// Works in three steps: refuse bad arguments, turn the disposition and the lookup result into open
// flags, then open and settle the last error. The lookup may be out of date by the time of the
// open, so the outcome of the open decides.
HANDLE openResolved(const win32::path::Resolved& target, DWORD access, DWORD disposition, DWORD flags) {
    using State = win32::path::Resolved::State;
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
        return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    // GENERIC_EXECUTE counts as reading, and GENERIC_ALL sets both flags.
    const bool canRead = (access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE)) != 0;
    const bool canWrite = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    if (disposition == TRUNCATE_EXISTING && !canWrite) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    if (flags & FILE_FLAG_DELETE_ON_CLOSE) {
        std::fprintf(stderr, "CreateFile: FILE_FLAG_DELETE_ON_CLOSE is not supported (%s)\n", target.path.c_str());
        return fail(ERROR_NOT_SUPPORTED, INVALID_HANDLE_VALUE);
    }
    if (target.state == State::Invalid || target.state == State::MissingFolder) {
        return fail(target.missingError(), INVALID_HANDLE_VALUE);
    }

    // With neither access this falls to O_RDONLY, since a descriptor needs some mode; the handle
    // can then still be asked for its size.
    int mode = canRead && canWrite ? O_RDWR : canWrite ? O_WRONLY : O_RDONLY;
    // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY stops a
    // terminal opened by name from becoming the controlling one.
    mode |= O_CLOEXEC | O_NOCTTY;
    if (flags & FILE_FLAG_WRITE_THROUGH) mode |= O_DSYNC;
    if (target.exists()) {
        struct stat st;
        // If stat fails, the name is treated as a plain file and the open below reports the error.
        if (::stat(target.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // Folders open only as Windows opens them: for reading their attributes.
            if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || canWrite || disposition == CREATE_NEW ||
                disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
                return fail(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
            }
            // Replaces the mode built so far instead of adding to it. O_DIRECTORY makes the open
            // fail if the name has stopped being a folder since the stat.
            mode = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        } else if (disposition == CREATE_NEW) {
            return fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
        } else if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
            mode |= O_TRUNC;
        }
    } else {
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
            return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
        }
        mode |= O_CREAT | O_EXCL;  // the name may not appear between our look and the create
    }

    // Matters only when the open creates the file, and the umask still cuts it down. 0444 limits
    // later opens; the descriptor that creates the file can write to it all the same.
    const mode_t permissions = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = ::open(target.path.c_str(), mode, permissions);
    // Starts as what the lookup saw and is corrected below if another writer got there first; both
    // the ENOENT case and the final last error depend on it.
    bool existed = target.exists();
    // Just CREATE_ALWAYS and OPEN_ALWAYS get here, because O_EXCL was set for missing names alone
    // and CREATE_NEW is left to fail.
    if (fd < 0 && errno == EEXIST && disposition != CREATE_NEW) {
        // Another writer created the name between our look and our create: open theirs.
        mode &= ~(O_CREAT | O_EXCL);
        // O_TRUNC was not set earlier because the file seemed missing; without it, CREATE_ALWAYS
        // would keep the other writer's contents.
        if (disposition == CREATE_ALWAYS) mode |= O_TRUNC;
        fd = ::open(target.path.c_str(), mode, permissions);
        existed = true;
    }
    if (fd < 0) {
        // Saved at once, because later calls may overwrite errno.
        const int error = errno;
        // This is CREATE_NEW losing the race: the second open above no longer carries O_EXCL.
        if (error == EEXIST) return fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
        if (error == ENOENT && existed) return fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);  // it vanished
        return fail(win32::path::errorFromErrno(error), INVALID_HANDLE_VALUE);
    }
    // Offset 0 with length 0 covers the whole file. The advice affects read-ahead alone, so its
    // result is ignored.
    if (flags & FILE_FLAG_SEQUENTIAL_SCAN) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (flags & FILE_FLAG_RANDOM_ACCESS) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);

    // From here the FileObject owns the descriptor, and no path below may close it directly.
    HANDLE handle =
        win32::openHandle(std::make_shared<FileObject>(fd, canRead, canWrite, (flags & FILE_FLAG_OVERLAPPED) != 0));
    const bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    // Set after openHandle so that nothing done there can replace it. Success writes a code too:
    // CREATE_ALWAYS over an old file leaves ERROR_ALREADY_EXISTS, OPEN_EXISTING leaves
    // ERROR_SUCCESS.
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

std::int64_t overlappedOffset(const OVERLAPPED& o) {
    // OffsetHigh is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // OffsetHigh 1 with Offset 0x10 gives 0x100000010.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(o.OffsetHigh) << 32) | o.Offset);
}

// Records the outcome of a transfer that gave a position; an overlapped handle's transfers are
// done before the call returns, so the caller's event (if any) is set at once.
void completeOverlapped(const FileObject& f, OVERLAPPED& o, ULONG_PTR status, DWORD bytes) {
    o.Internal = status;
    o.InternalHigh = bytes;
    // On a handle without the overlapped flag the record is filled in but the event is left alone.
    if (f.overlapped() && o.hEvent) SetEvent(o.hEvent);
}

// Reads up to `count` bytes at `offset` (-1: at the file pointer). -1 on error (errno set).
ssize_t readFully(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        char* at = static_cast<char*>(buffer) + done;
        // pread leaves the descriptor's own position unchanged, which is why ReadFile moves the
        // pointer itself after a positioned read.
        const ssize_t n = offset < 0 ? ::read(fd, at, count - done) : ::pread(fd, at, count - done, offset + done);
        // A signal arrived before anything was transferred, so the same piece is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // End of file gives a short count, not an error: asking for 100 bytes with 60 left returns
        // 60, and 0 on the next call.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Takes the same offset convention as readFully, but a short count is never a result: it returns
// either the full `count` or -1. A count of 0 skips the loop, so a null buffer is fine then.
ssize_t writeFully(int fd, const void* buffer, std::size_t count, std::int64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const char* at = static_cast<const char*>(buffer) + done;
        const ssize_t n = offset < 0 ? ::write(fd, at, count - done) : ::pwrite(fd, at, count - done, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Moves the file pointer; the new position, or -1 with the last error set.
std::int64_t movePointer(int fd, std::int64_t distance, DWORD method) {
    std::int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = ::lseek(fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        base = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        return fail(ERROR_INVALID_PARAMETER, std::int64_t{-1});
    }
    // errno still belongs to the lseek or fstat above; FILE_BEGIN cannot get here, as its base is
    // 0.
    if (base < 0) return fail(win32::path::errorFromErrno(errno), std::int64_t{-1});
    std::int64_t target = 0;
    // From position 100, a distance of -150 gives -50 and is refused; a sum too large for 64 bits
    // gets the same error. A target past the end is accepted, and the file does not grow until
    // something is written there or SetEndOfFile is called.
    if (__builtin_add_overflow(base, distance, &target) || target < 0)
        return fail(ERROR_NEGATIVE_SEEK, std::int64_t{-1});
    if (::lseek(fd, target, SEEK_SET) < 0) return fail(win32::path::errorFromErrno(errno), std::int64_t{-1});
    return target;
}

// Background reads of ReadFileEx: one worker thread takes the requests in order and hands each
// completion to the thread that asked, as a queued call that its next alertable wait runs.
struct ReadRequest {
    std::shared_ptr<FileObject> file;  // keeps the descriptor open until the read is done
    // Held as shared so the thread object still exists when the worker queues the completion to
    // it.
    std::shared_ptr<win32::ThreadObject> issuer;
    LPVOID buffer;
    DWORD count;
    std::int64_t offset;
    LPOVERLAPPED overlapped;
    LPOVERLAPPED_COMPLETION_ROUTINE completion;
};

// post() may be called from different threads; m_lock guards the queue and the started flag. A
// single worker takes from the front, so reads run one after another and a slow one delays those
// behind it.
class ReadWorker {
public:
    static ReadWorker& instance() {
        static ReadWorker* worker = new ReadWorker;  // its thread may outlive static destructors
        return *worker;
    }

    void post(ReadRequest request) {
        // The new thread's run() needs this lock too, so it cannot look at the queue until the
        // request is in it.
        std::lock_guard guard(m_lock);
        if (!m_started) {
            std::thread([this] { run(); }).detach();
            m_started = true;
        }
        m_requests.push_back(std::move(request));
        m_ready.notify_one();
    }

private:
    void run() {
        for (;;) {
            // Declared inside the loop so each pass drops its references to file and issuer before
            // waiting again; an idle worker holds no descriptor open.
            ReadRequest r;
            {
                std::unique_lock guard(m_lock);
                // The condition is tested before sleeping and after each wake-up, so a notify sent
                // while the worker was busy reading is not lost.
                m_ready.wait(guard, [this] { return !m_requests.empty(); });
                r = std::move(m_requests.front());
                m_requests.pop_front();
            }
            // Done with the lock released, so post() does not wait for the disk.
            const ssize_t n = readFully(r.file->fd(), r.buffer, r.count, r.offset);
            // errno is per thread, so it has to be turned into an error code here and carried
            // along as a value. A request for 0 bytes that reads 0 is a success, not the end of
            // the file.
            const DWORD error = n < 0                     ? win32::path::errorFromErrno(errno)
                                : (n == 0 && r.count > 0) ? ERROR_HANDLE_EOF
                                                          : ERROR_SUCCESS;
            const DWORD bytes = n < 0 ? 0 : static_cast<DWORD>(n);
            // The lambda copies what it needs, since `r` is gone by the time it runs. The record
            // is filled in on the issuing thread, just before the completion sees it.
            win32::queueApc(*r.issuer, [overlapped = r.overlapped, completion = r.completion, error, bytes] {
                overlapped->Internal = error == ERROR_SUCCESS      ? k_statusSuccess
                                       : error == ERROR_HANDLE_EOF ? k_statusEndOfFile
                                                                   : k_statusUnsuccessful;
                overlapped->InternalHigh = bytes;
                completion(error, bytes, overlapped);
            });
        }
    }

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<ReadRequest> m_requests;
    bool m_started = false;
};

}  // namespace

// Share mode, security attributes and template are unnamed because they have no effect here.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
    return openResolved(win32::path::resolve(fileName), desiredAccess, creationDisposition, flagsAndAttributes);
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE) {
    // Tested before the conversion to UTF-8 gets the pointer.
    if (!fileName) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    return openResolved(win32::path::resolve(win32::path::narrowToUtf8(fileName)), desiredAccess, creationDisposition,
                        flagsAndAttributes);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    // Cleared before the checks, so a failed call leaves 0 and not a stale count.
    if (bytesRead) *bytesRead = 0;
    const auto f = lookupFile(file);
    if (!f) return FALSE;
    if (!f->canRead()) return fail(ERROR_ACCESS_DENIED, FALSE);
    // A null buffer is accepted for 0 bytes. An overlapped handle has no file pointer to fall back
    // on, so it must be given a record.
    if ((!buffer && bytesToRead) || (f->overlapped() && !overlapped)) return fail(ERROR_INVALID_PARAMETER, FALSE);
    const std::int64_t offset = overlapped ? overlappedOffset(*overlapped) : -1;
    const ssize_t n = readFully(f->fd(), buffer, bytesToRead, offset);
    if (n < 0) return fail(win32::path::errorFromErrno(errno), FALSE);
    if (bytesRead) *bytesRead = static_cast<DWORD>(n);
    if (!overlapped) return fail(ERROR_SUCCESS, TRUE);
    if (!f->overlapped()) ::lseek(f->fd(), offset + n, SEEK_SET);  // a positioned read moves the pointer too
    // With a 100-byte file, 20 bytes asked for at offset 90 return 10 and succeed; the same
    // request at offset 100 returns 0 and is the end.
    const bool atEnd = n == 0 && bytesToRead > 0;
    completeOverlapped(*f, *overlapped, atEnd ? k_statusEndOfFile : k_statusSuccess, static_cast<DWORD>(n));
    return atEnd ? fail(ERROR_HANDLE_EOF, FALSE) : fail(ERROR_SUCCESS, TRUE);
}

// TRUE means the request was queued; errors of the read itself go to the completion. The position
// is taken from the record now, not when the worker gets to it.
BOOL ReadFileEx(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPOVERLAPPED overlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE completion) {
    auto f = lookupFile(file);
    if (!f) return FALSE;
    if (!f->canRead()) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (!f->overlapped() || !overlapped || !completion || (!buffer && bytesToRead))
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    ReadWorker::instance().post(ReadRequest{std::move(f), win32::currentThread(), buffer, bytesToRead,
                                            overlappedOffset(*overlapped), overlapped, completion});
    return fail(ERROR_SUCCESS, TRUE);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    const auto f = lookupFile(file);
    if (!f) return FALSE;
    if (!f->canWrite()) return fail(ERROR_ACCESS_DENIED, FALSE);
    if ((!buffer && bytesToWrite) || (f->overlapped() && !overlapped)) return fail(ERROR_INVALID_PARAMETER, FALSE);
    std::int64_t offset = -1;
    if (overlapped) {
        offset = overlappedOffset(*overlapped);
        // Both halves all ones would come out of overlappedOffset as -1, which writeFully takes as
        // "at the file pointer", so the case is caught here and replaced by the current size.
        if (overlapped->Offset == 0xFFFFFFFFu && overlapped->OffsetHigh == 0xFFFFFFFFu) {
            struct stat st;  // the documented "at the end of the file" position
            offset = ::fstat(f->fd(), &st) == 0 ? st.st_size : 0;
        }
    }
    const ssize_t n = writeFully(f->fd(), buffer, bytesToWrite, offset);
    if (n < 0) return fail(win32::path::errorFromErrno(errno), FALSE);
    if (bytesWritten) *bytesWritten = static_cast<DWORD>(n);
    if (overlapped) {
        // pwrite does not move the pointer, so it is put just after the last byte written.
        if (!f->overlapped()) ::lseek(f->fd(), offset + n, SEEK_SET);
        completeOverlapped(*f, *overlapped, k_statusSuccess, static_cast<DWORD>(n));
    }
    return fail(ERROR_SUCCESS, TRUE);
}

// Needs neither read nor write access. A distance of 0 with FILE_CURRENT just reports the
// position, and `newPosition` may be null.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod) {
    const auto f = lookupFile(file);
    if (!f) return FALSE;
    const std::int64_t target = movePointer(f->fd(), distance.QuadPart, moveMethod);
    if (target < 0) return FALSE;
    if (newPosition) newPosition->QuadPart = target;
    return fail(ERROR_SUCCESS, TRUE);
}

BOOL SetEndOfFile(HANDLE file) {
    const auto f = lookupFile(file);
    if (!f) return FALSE;
    if (!f->canWrite()) return fail(ERROR_ACCESS_DENIED, FALSE);
    // The pointer is the new length, so callers seek first. ftruncate does not move it, and bytes
    // added by extending read as zeros.
    const off_t position = ::lseek(f->fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(f->fd(), position) != 0) return fail(win32::path::errorFromErrno(errno), FALSE);
    return fail(ERROR_SUCCESS, TRUE);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* fileSize) {
    const auto f = lookupFile(file);
    if (!f) return FALSE;
    if (!fileSize) return fail(ERROR_INVALID_PARAMETER, FALSE);
    struct stat st;
    if (::fstat(f->fd(), &st) != 0) return fail(win32::path::errorFromErrno(errno), FALSE);
    // A folder's st_size is a detail of the file system, so folders report 0.
    fileSize->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    return fail(ERROR_SUCCESS, TRUE);
}

BOOL FlushFileBuffers(HANDLE file) {
    const auto f = lookupFile(file);
    if (!f) return FALSE;
    if (!f->canWrite()) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (::fsync(f->fd()) != 0) return fail(win32::path::errorFromErrno(errno), FALSE);
    return fail(ERROR_SUCCESS, TRUE);
}
