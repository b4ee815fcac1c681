#include "Utilities/FFileStreambuf.h"

#include "Utilities/FDebug.h"

#include "Win32/Windows.h"

#include <algorithm>
#include <cstring>

// A stream buffer over a Win32 file handle: reads go straight to the file, writes collect in a
// small put area.
class FFileStreambufInterface::HandleBuf : public std::streambuf {
public:
    explicit HandleBuf(HANDLE handle) : m_handle(handle) { setp(m_area, m_area + sizeof m_area); }
    ~HandleBuf() override {
        sync();
        CloseHandle(m_handle);
    }

    // The file's size, leaving the file pointer at the start.
    std::int64_t size() {
        LARGE_INTEGER zero{};
        LARGE_INTEGER end{};
        if (!SetFilePointerEx(m_handle, zero, &end, FILE_END)) return -1;
        SetFilePointerEx(m_handle, zero, nullptr, FILE_BEGIN);
        return end.QuadPart;
    }

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize total = 0;
        while (total < n) {
            DWORD got = 0;
            const DWORD want = static_cast<DWORD>(std::min<std::streamsize>(n - total, 1 << 30));
            if (!ReadFile(m_handle, s + total, want, &got, nullptr) || got == 0) break;
            total += got;
        }
        return total;
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (sync() != 0) return pos_type(off_type(-1));
        LARGE_INTEGER distance{};
        distance.QuadPart = off;
        LARGE_INTEGER now{};
        const DWORD method = dir == std::ios_base::beg   ? FILE_BEGIN
                             : dir == std::ios_base::cur ? FILE_CURRENT
                                                         : FILE_END;
        if (!SetFilePointerEx(m_handle, distance, &now, method)) return pos_type(off_type(-1));
        return pos_type(now.QuadPart);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    int sync() override {
        const char* from = pbase();
        while (from < pptr()) {
            DWORD wrote = 0;
            if (!WriteFile(m_handle, from, static_cast<DWORD>(pptr() - from), &wrote, nullptr) || wrote == 0) return -1;
            from += wrote;
        }
        setp(m_area, m_area + sizeof m_area);
        return 0;
    }

private:
    HANDLE m_handle;
    char m_area[4096];
};

namespace {

// Opens a file for a standard open mode; INVALID_HANDLE_VALUE when the mode is not supported
// or the system refuses.
HANDLE openFile(const FString& path, std::ios_base::openmode mode) {
    using std::ios_base;
    const ios_base::openmode choice = mode & (ios_base::in | ios_base::out | ios_base::trunc | ios_base::app);
    DWORD access = 0;
    DWORD creation = 0;
    bool truncate = false;
    if (choice == ios_base::in) {
        access = GENERIC_READ, creation = OPEN_EXISTING;
    } else if (choice == ios_base::out || choice == (ios_base::out | ios_base::trunc)) {
        access = GENERIC_WRITE, creation = OPEN_ALWAYS, truncate = true;
    } else if (choice == (ios_base::out | ios_base::app)) {
        access = GENERIC_WRITE, creation = OPEN_ALWAYS;
    } else if (choice == (ios_base::in | ios_base::out)) {
        access = GENERIC_READ | GENERIC_WRITE, creation = OPEN_EXISTING;
    } else if (choice == (ios_base::in | ios_base::out | ios_base::trunc)) {
        access = GENERIC_READ | GENERIC_WRITE, creation = OPEN_ALWAYS, truncate = true;
    } else {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    const LARGE_INTEGER zero{};
    bool ok = true;
    if (truncate) ok = SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
    if (ok && (mode & (ios_base::ate | ios_base::app))) ok = SetFilePointerEx(handle, zero, nullptr, FILE_END);
    if (!ok) {
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

constexpr std::int64_t k_largestRead = 40896;

}  // namespace

FFileStreambufInterface::FFileStreambufInterface(const FString& path, std::ios_base::openmode mode) {
    HANDLE handle = openFile(path, mode);
    if (handle == INVALID_HANDLE_VALUE) raiseError(beginError(F_SOURCE_TAG) << "Could not open file " << path);
    m_file = std::make_unique<HandleBuf>(handle);
}

FFileStreambufInterface::~FFileStreambufInterface() {
    m_file.reset();
    untrack();
}

// Reading

FFileStreambufInInterface::FFileStreambufInInterface(const FString& path)
    : FStreambufInterface(0), FFileStreambufInterface(path, std::ios_base::in) {
    m_dataSize = std::max<std::int64_t>(m_file->size(), 0);
    const std::int64_t rounded = (std::min(m_dataSize, k_largestRead) + 31) / 32 * 32;
    m_capacity = static_cast<std::size_t>(rounded) + k_putBack;
}

FFileStreambufInInterface::int_type FFileStreambufInInterface::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (m_buffer.empty()) m_buffer.resize(m_capacity);
    char* buffer = m_buffer.data();
    const std::int64_t areaEnd = m_currentEback + (egptr() - eback());
    std::int64_t readFrom = areaEnd;
    std::size_t keep;
    const bool emptyArea = eback() == egptr();
    if (emptyArea) {
        // First read or after a seek: read the put-back bytes again with the new ones.
        keep = static_cast<std::size_t>(std::min<std::int64_t>(areaEnd, k_putBack));
        readFrom = areaEnd - static_cast<std::int64_t>(keep);
        m_currentEback = readFrom;
    } else {
        keep = keepPutBack(buffer);
    }
    const std::int64_t toRead =
        std::min<std::int64_t>(static_cast<std::int64_t>(m_capacity - keep), m_dataSize - areaEnd);
    if (toRead <= 0) {
        if (emptyArea) {
            setg(buffer, buffer, buffer);
            m_currentEback = areaEnd;
        } else {
            setg(buffer, buffer + keep, buffer + keep);
        }
        return traits_type::eof();
    }
    char* into = buffer + (readFrom == areaEnd ? keep : 0);
    const std::int64_t wanted = toRead + (areaEnd - readFrom);
    m_file->pubseekpos(readFrom, std::ios_base::in);
    const std::int64_t totalRead = m_file->sgetn(into, wanted);
    if (totalRead != wanted) {
        setg(buffer, buffer, buffer);
        m_currentEback = areaEnd;
        F_RAISE(9, "totalRead (" << totalRead << ") == toRead (" << wanted << ")");
    }
    setg(buffer, buffer + keep, buffer + keep + toRead);
    return traits_type::to_int_type(*gptr());
}

std::int64_t FFileStreambufInInterface::seekTo(std::int64_t target) {
    if (!seekInGetArea(target)) {
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
        m_currentEback = target;
    }
    return target;
}

// Writing

FFileStreambufOutInterface::FFileStreambufOutInterface(const FString& path, std::int32_t cap)
    : FStreambufInterface(cap), FFileStreambufInterface(path, std::ios_base::out) {}

FFileStreambufOutInterface::~FFileStreambufOutInterface() { m_file->pubsync(); }

FFileStreambufOutInterface::int_type FFileStreambufOutInterface::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return m_file->pubsync() == 0 ? 0 : traits_type::eof();
    // Exactly m_dataSize bytes fit.
    if (m_written >= m_dataSize) raiseError(beginError(F_SOURCE_TAG) << "Writing to file more than allowed!");
    if (traits_type::eq_int_type(m_file->sputc(traits_type::to_char_type(c)), traits_type::eof()))
        return traits_type::eof();
    ++m_written;
    return c;
}

int FFileStreambufOutInterface::sync() { return m_file->pubsync(); }

FFileStreambufOutInterface::pos_type FFileStreambufOutInterface::seekoff(off_type, std::ios_base::seekdir,
                                                                         std::ios_base::openmode) {
    return position();
}
