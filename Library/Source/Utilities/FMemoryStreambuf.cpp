#include "Utilities/FMemoryStreambuf.h"

#include "Utilities/FDebug.h"

FMemoryStreambuf::FMemoryStreambuf(const void* block, std::size_t size)
    : FStreambufInterface(static_cast<std::int64_t>(size)),
      m_block(static_cast<const char*>(block)),
      m_blockSize(static_cast<std::int64_t>(size)) {
    char* begin = const_cast<char*>(m_block);
    setg(begin, begin, begin + size);
}

const char* FMemoryStreambuf::bytesInPlace(std::int64_t at, std::int64_t count) const {
    return at >= 0 && count >= 0 && count <= m_blockSize - at ? m_block + at : nullptr;
}

FMemoryStreambuf::pos_type FMemoryStreambuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(0);
    const std::int64_t size = egptr() - eback();
    std::int64_t target = off;
    if (dir == std::ios_base::cur) target += gptr() - eback();
    if (dir == std::ios_base::end) target += size;
    if (target < 0 || target > size) {
        // The addresses the pointers would take, as numbers.
        const auto base = reinterpret_cast<std::uintptr_t>(eback());
        F_RAISE(9, "gptr (" << static_cast<unsigned long long>(base + static_cast<std::uint64_t>(target))
                            << ") <= egptr ("
                            << static_cast<unsigned long long>(base + static_cast<std::uint64_t>(size))
                            << ") && gptr >= eback (" << static_cast<unsigned long long>(base) << ")");
    }
    setg(eback(), eback() + target, egptr());
    return pos_type(static_cast<off_type>(target));
}
