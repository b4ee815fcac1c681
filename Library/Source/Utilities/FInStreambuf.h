// FInStreambuf: the reading side of the engine streams, with big-endian typed readers.
// Every engine binary format read through a stream uses these readers.
#pragma once

#include "Utilities/FSharedPtr.h"
#include "Utilities/FStreambuf.h"

#include <cstddef>
#include <cstdint>

class FInStreambuf : public virtual FStreambufInterface {
public:
    // Stream position of the next byte: the get area's start position plus the read pointer.
    std::int64_t position() const override { return m_currentEback + (gptr() - eback()); }

    // Big-endian typed readers. A byte read at the end of data raises "val != eof"; a wider
    // read that finds too few bytes raises "No more bytes" (the bytes found are consumed).
    virtual std::int8_t readS8();
    virtual std::uint8_t readU8();
    virtual std::int16_t readS16();
    virtual std::uint16_t readU16();
    virtual std::int32_t readS32();
    virtual std::uint32_t readU32();

    // The stream's bytes [at, at + count) where the stream keeps them in memory, unchanged for
    // as long as it lives (a memory block); null for streams that read or decode them. Any
    // thread: it does not touch the read position.
    virtual const char* bytesInPlace(std::int64_t at, std::int64_t count) const;

    // Bytes kept before the read pointer when a stream refills its get area, so that short
    // backward seeks stay inside it.
    static constexpr std::size_t k_putBack = 64;

protected:
    FInStreambuf() = default;

    // Input seeks: a request that lands on the current position answers at once; any other
    // target is checked against the data size (raising before anything moves), then reached
    // by seekTo. Seeking to a position goes through seeking by offset from the beginning.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    // Moves to a checked target; answers the new position. By default only inside the get area.
    virtual std::int64_t seekTo(std::int64_t target);
    // What the seek messages put before the member names.
    virtual const char* seekQualifier() const { return ""; }
    // Moves the read pointer to `target` when the get area holds it.
    bool seekInGetArea(std::int64_t target);
    // Reads and drops bytes up to `target` or the end of data; answers the position reached.
    std::int64_t skipTo(std::int64_t target);

    // Copies up to k_putBack bytes from before the read pointer to `target` (which may be the
    // current buffer) and advances m_currentEback past the dropped bytes; answers the count kept.
    std::size_t keepPutBack(char* target);

    // Stream position of the first byte of the get area.
    std::int64_t m_currentEback = 0;

private:
    std::uint32_t readBigEndian(int bytes);
    // The target of a seek request; raises the corrupted-file error when it lies outside
    // 0..m_dataSize.
    std::int64_t seekTarget(off_type off, std::ios_base::seekdir dir) const;
};

// An input stream handed between subsystems, usually as an asynchronous result.
using FInStreamPtr = FSharedPtr<FInStreambuf>;
