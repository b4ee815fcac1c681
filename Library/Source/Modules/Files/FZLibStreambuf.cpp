#include "Modules/Files/FZLibStreambuf.h"

#include "Utilities/FDebug.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The inflate state a thread finished with last, reset, kept for the next entry it starts.
struct SpareInflate {
    std::unique_ptr<z_stream> stream;

    ~SpareInflate() {
        if (stream) inflateEnd(stream.get());
    }
};

thread_local SpareInflate t_spareInflate;

}  // namespace

void FZLibStreambuf::Block::reserve(std::size_t wanted, std::size_t keep) {
    if (size >= wanted) return;
    auto grown = std::make_unique_for_overwrite<char[]>(wanted);
    if (keep != 0 && size != 0) std::memcpy(grown.get(), bytes.get(), std::min(keep, size));
    bytes = std::move(grown);
    size = wanted;
}

FZLibStreambuf::FZLibStreambuf(const FZipEntryParams& params)
    : FStreambufInterface(params.uncompressedSize),
      FSubStreambuf(params),
      FRunnable(params.uncompressedSize <= k_inlineLimit),
      m_inputCapacity(static_cast<std::size_t>(std::clamp<std::int64_t>(params.compressedSize, 1, k_inputSize))) {
    if (isInline()) {
        // A small entry's blocks need not be larger than the entry, and one byte more, which
        // tells data longer than the entry says.
        m_inlineBlockSize = static_cast<std::size_t>(std::min<std::int64_t>(m_dataSize + 1, k_windowSize));
    } else {
        m_handover = std::make_unique<Handover>();
        for (Block& block : m_blocks) block.reserve(k_putBack + k_windowSize, 0);
    }
}

FZLibStreambuf::~FZLibStreambuf() {
    m_closeNow = true;
    if (!isInline()) {
        m_handover->wanted.release();
        waitForWorkerEnd();
    }
    join();
    if (m_inflating) endInflate();
}

void FZLibStreambuf::start() {
    if (m_started) return;
    m_started = true;
    if (!isInline()) FRunnable::start();
}

void FZLibStreambuf::waitForWorkerEnd() {
    if (!m_started || m_workerEnded) return;
    // Not the engine's wait: it must not throw here, and the worker ends by itself once closed
    // or once an error has been reported (its own waits then unwind). After an error the item
    // may be done without ever running its work, so its done state counts as the end too.
    while (WaitForSingleObject(m_handover->finished.handle(), 50) == WAIT_TIMEOUT) {
        if (state() == k_stateDone) break;
    }
    m_workerEnded = true;
}

// Worker

void FZLibStreambuf::work() {
    // The worker's errors go to the reader, which rethrows them from its next read.
    try {
        while (!m_closeNow) inflatePass();
    } catch (...) {
        m_workerError = std::current_exception();
        m_failed = true;
        m_handover->ready.release();
    }
    m_handover->finished.release();
}

void FZLibStreambuf::inflatePass() {
    beginInflate();
    // Ends inflating however the pass ends.
    struct End {
        FZLibStreambuf& stream;
        ~End() { stream.endInflate(); }
    } end{*this};
    m_gathered = 0;
    m_blockTarget = k_windowSize;
    // Each block is inflated straight into its buffer, behind the put-back room, before the
    // reader asks for it; after a direct request nothing is gathered until the next one.
    int result = Z_OK;
    bool ahead = true;
    for (;;) {
        if (ahead && result == Z_OK) {
            result = gather();
            if (result != Z_OK && result != Z_STREAM_END) break;
        }
        if (result == Z_STREAM_END && m_gathered == 0) break;
        const bool wasParked = m_parked;
        if (!awaitRequest()) {
            // Cut short by the close or a restart.
            result = Z_BUF_ERROR;
            break;
        }
        // The reader may have inflated further itself meanwhile.
        if (wasParked) result = m_parkedResult;
        if (m_directOut) {
            result = deliverDirect(result);
            ahead = false;
        } else {
            if (!ahead && result == Z_OK) {
                result = gather();
                if (result != Z_OK && result != Z_STREAM_END) raiseInflateResult(result);
            }
            installBlock();
            ahead = true;
        }
        // After a direct request nothing is gathered until the next request: until then the
        // reader inflates its large reads itself, without a hand-over.
        m_parked = !ahead;
        m_parkedResult = result;
        m_handover->ready.release();
    }
    if (result == Z_STREAM_END) {
        // Everything is delivered: requests past the end get nothing new, until a restart or
        // the close.
        for (;;) {
            m_handover->wanted.wait();
            if (m_closeNow || m_resetNow) break;
            m_handover->ready.release();
        }
    } else if (!((m_closeNow || m_resetNow) && result == Z_BUF_ERROR)) {
        raiseInflateResult(result);
    }
    setg(nullptr, nullptr, nullptr);
    if (m_resetNow && !m_closeNow) {
        m_inputCurrentPos = 0;
        m_currentEback = 0;
        // An encrypted entry starts again from its header and the initial keys.
        if (m_filter) m_filter->reset();
        m_resetNow = false;
    }
    m_handover->ready.release();
}

void FZLibStreambuf::beginInflate() {
    if (t_spareInflate.stream) {
        m_zstream = std::move(t_spareInflate.stream);
        // The reset leaves the last entry's unread input behind.
        m_zstream->next_in = nullptr;
        m_zstream->avail_in = 0;
        return;
    }
    m_zstream = std::make_unique<z_stream>();
    const int init = inflateInit2(m_zstream.get(), -k_windowBits);
    if (init != Z_OK) {
        m_zstream.reset();
        // Names the call made: zlib's inflate (not its callback interface) inflates straight
        // into the blocks and the caller's buffer.
        F_RAISE(9, "inflateInit2 m_windowBits (" << k_windowBits << ") returned " << init);
    }
}

void FZLibStreambuf::endInflate() {
    // A reset state starts the next entry as a new one would, window and all.
    if (!t_spareInflate.stream && inflateReset(m_zstream.get()) == Z_OK) {
        t_spareInflate.stream = std::move(m_zstream);
    } else {
        inflateEnd(m_zstream.get());
        m_zstream.reset();
    }
}

void FZLibStreambuf::feedInput() {
    z_stream& stream = *m_zstream;
    const std::int64_t left = inputLeft();
    if (left <= 0) return;
    const std::int64_t whole = std::min<std::int64_t>(left, std::numeric_limits<uInt>::max());
    if (const char* bytes = takeInPlace(whole)) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        stream.avail_in = static_cast<uInt>(whole);
        return;
    }
    if (!m_input) m_input = std::make_unique_for_overwrite<unsigned char[]>(m_inputCapacity);
    const std::int64_t count = std::min<std::int64_t>(left, static_cast<std::int64_t>(m_inputCapacity));
    readInput(reinterpret_cast<char*>(m_input.get()), count);
    stream.next_in = m_input.get();
    stream.avail_in = static_cast<uInt>(count);
}

int FZLibStreambuf::inflateInto(char* out, std::size_t room, std::size_t& made) {
    z_stream& stream = *m_zstream;
    stream.next_out = reinterpret_cast<unsigned char*>(out);
    stream.avail_out = static_cast<unsigned>(room);
    int result = Z_OK;
    while (stream.avail_out > 0) {
        if (stream.avail_in == 0) feedInput();
        // When the room takes the rest of the entry, zlib is told so: it then inflates
        // straight into the room without keeping (and copying into) a window of its own. A
        // pass that cannot finish answers Z_BUF_ERROR where Z_NO_FLUSH answers Z_OK, and goes
        // on as Z_NO_FLUSH would; only no progress with the input used up (a truncated entry)
        // is an error.
        const bool last =
            static_cast<std::int64_t>(stream.avail_out) >= m_dataSize - static_cast<std::int64_t>(stream.total_out);
        result = inflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_BUF_ERROR && last && (stream.avail_out == 0 || stream.avail_in > 0 || inputLeft() > 0))
            result = Z_OK;
        if (result != Z_OK) break;
    }
    made += room - stream.avail_out;
    return result;
}

int FZLibStreambuf::gather() {
    Block& next = m_blocks[m_nextBlock];
    next.reserve(k_putBack + m_blockTarget, k_putBack + m_gathered);
    return inflateInto(next.data() + k_putBack + m_gathered, m_blockTarget - m_gathered, m_gathered);
}

bool FZLibStreambuf::awaitRequest() {
    m_handover->wanted.wait();
    m_parked = false;
    return !(m_closeNow || m_resetNow);
}

void FZLibStreambuf::installBlock() {
    // The reader is waiting: the get area is ours until the ready signal.
    char* start = m_blocks[m_nextBlock].data() + k_putBack;
    const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(gptr() - eback()), k_putBack);
    keepPutBack(start - keep);
    setg(start - keep, start, start + m_gathered);
    m_nextBlock ^= 1;
    m_gathered = 0;
    m_blockTarget = std::min(2 * m_blockTarget, k_maximumWindowsPerBlock * k_windowSize);
}

int FZLibStreambuf::deliverDirect(int result) {
    char* const out = m_directOut;
    const std::size_t want = m_directWant;
    char* const gathered = m_blocks[m_nextBlock].data() + k_putBack;
    std::size_t made = std::min(m_gathered, want);
    if (made != 0) std::memcpy(out, gathered, made);
    // Only at the end of the data can more have been gathered than the reader wants.
    if (made < m_gathered) std::memmove(gathered, gathered + made, m_gathered - made);
    m_gathered -= made;
    if (made < want && result == Z_OK) {
        result = inflateInto(out + made, want - made, made);
        if (result != Z_OK && result != Z_STREAM_END) raiseInflateResult(result);
    }
    m_directMade = made;
    return result;
}

void FZLibStreambuf::raiseInflateResult(int result) const {
    F_RAISE(9, "result (" << result << ") == Z_STREAM_END || ((m_closeNow (" << int(m_closeNow.load())
                          << ") || m_resetNow (" << int(m_resetNow.load()) << ") && result == Z_BUF_ERROR)");
}

// Small entries

void FZLibStreambuf::beginInlineInflate() {
    if (m_inflating) return;
    beginInflate();
    m_inflating = true;
}

void FZLibStreambuf::inflateInline() {
    beginInlineInflate();
    // Inflated into the next block; the get area moves there only when that succeeded.
    Block& block = m_blocks[m_nextBlock];
    block.reserve(k_putBack + m_inlineBlockSize, 0);
    char* start = block.data() + k_putBack;
    std::size_t length = 0;
    const int result = inflateInto(start, m_inlineBlockSize, length);
    if (result != Z_OK && result != Z_STREAM_END) raiseInflateResult(result);
    const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(gptr() - eback()), k_putBack);
    keepPutBack(start - keep);
    setg(start - keep, start, start + length);
    m_nextBlock ^= 1;
}

void FZLibStreambuf::restartInline() {
    if (m_inflating) endInflate();
    m_inflating = false;
    setg(nullptr, nullptr, nullptr);
    m_inputCurrentPos = 0;
    m_currentEback = 0;
    if (m_filter) m_filter->reset();
}

// Reader

void FZLibStreambuf::rethrowWorkerError() {
    rethrowFailure();
    if (m_failed) std::rethrow_exception(m_workerError);
}

void FZLibStreambuf::raiseSizeMismatch(std::int64_t end) {
    try {
        F_RAISE(9, "Damaged entry: inflated size (" << end << ") == m_dataSize (" << m_dataSize << ")");
    } catch (...) {
        failWithCurrentError();
    }
}

void FZLibStreambuf::requestBlock() {
    rethrowWorkerError();
    start();
    m_handover->wanted.release();
    try {
        m_handover->ready.wait();
    } catch (const FDebug::TreatedException&) {
        // The wait unwinds once an error is reported; the worker's waits do too, so it ends
        // soon. When the error was its own, pass that on.
        waitForWorkerEnd();
        rethrowWorkerError();
        throw;
    }
    rethrowWorkerError();
}

std::size_t FZLibStreambuf::readDirect(char* out, std::size_t count) {
    const std::int64_t at = position();
    std::size_t made = 0;
    if (m_parked) {
        // The worker waits for a request and leaves the inflate state to the reader.
        rethrowWorkerError();
        if (m_parkedResult == Z_OK) {
            try {
                const int result = inflateInto(out, count, made);
                if (result != Z_OK && result != Z_STREAM_END) raiseInflateResult(result);
                m_parkedResult = result;
            } catch (...) {
                failWithCurrentError();
            }
        }
    } else {
        m_directOut = out;
        m_directWant = count;
        m_directMade = 0;
        struct Clear {
            char*& out;
            ~Clear() { out = nullptr; }
        } clear{m_directOut};
        requestBlock();
        made = m_directMade;
    }
    if (made == 0) raiseSizeMismatch(at);
    // The get area moves past the delivered bytes and keeps the last of them for put-back, in
    // the block the worker is not gathering into.
    char* start = m_blocks[m_nextBlock ^ 1].data() + k_putBack;
    const std::size_t keep = std::min(made, k_putBack);
    std::memcpy(start - keep, out + made - keep, keep);
    m_currentEback = at + static_cast<std::int64_t>(made - keep);
    setg(start - keep, start, start);
    checkDelivered(at, out, made);
    return made;
}

std::streamsize FZLibStreambuf::readInline(char* out, std::streamsize count) {
    rethrowWorkerError();
    if (count <= 0) return 0;
    std::streamsize done = std::min<std::streamsize>(egptr() - gptr(), count);
    if (done > 0) {
        std::memcpy(out, gptr(), static_cast<std::size_t>(done));
        setg(eback(), gptr() + done, egptr());
    }
    const std::int64_t left = m_dataSize - position();
    if (gptr() == egptr() && left > 0 && count - done >= left)
        return done + static_cast<std::streamsize>(inflateRestInline(out + done, static_cast<std::size_t>(left)));
    return done + FSubStreambuf::xsgetn(out + done, count - done);
}

std::size_t FZLibStreambuf::inflateRestInline(char* out, std::size_t count) {
    const std::int64_t at = position();
    std::size_t made = 0;
    try {
        beginInlineInflate();
        int result = inflateInto(out, count, made);
        if (result == Z_OK) {
            // The room is full but the data has not ended yet: one byte more is too many.
            char beyond;
            result = inflateInto(&beyond, 1, made);
        }
        if (result != Z_OK && result != Z_STREAM_END) raiseInflateResult(result);
    } catch (...) {
        failWithCurrentError();
    }
    const std::int64_t end = at + static_cast<std::int64_t>(made);
    if (end != m_dataSize) raiseSizeMismatch(end);
    checkDelivered(at, out, made);
    // The get area moves to the end and keeps the last bytes for put-back, in the block the
    // next inflate does not land in.
    Block& block = m_blocks[m_nextBlock ^ 1];
    block.reserve(k_putBack, 0);
    char* start = block.data() + k_putBack;
    const std::size_t keep = std::min(made, k_putBack);
    std::memcpy(start - keep, out + made - keep, keep);
    m_currentEback = end - static_cast<std::int64_t>(keep);
    setg(start - keep, start, start);
    return made;
}

std::streamsize FZLibStreambuf::xsgetn(char_type* out, std::streamsize count) {
    if (isInline()) return readInline(out, count);
    std::streamsize done = 0;
    while (done < count) {
        const std::streamsize buffered = egptr() - gptr();
        if (buffered > 0) {
            const std::streamsize n = std::min(buffered, count - done);
            std::memcpy(out + done, gptr(), static_cast<std::size_t>(n));
            setg(eback(), gptr() + n, egptr());
            done += n;
            continue;
        }
        // Straight into the caller's buffer, short of the entry's last byte.
        const std::int64_t beforeLast = m_dataSize - 1 - position();
        const std::int64_t direct = std::min<std::int64_t>(count - done, beforeLast);
        if (direct >= static_cast<std::int64_t>(k_directMinimum)) {
            done += static_cast<std::streamsize>(readDirect(out + done, static_cast<std::size_t>(direct)));
            continue;
        }
        if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
    }
    return done;
}

FZLibStreambuf::int_type FZLibStreambuf::underflow() {
    rethrowWorkerError();
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Past the last block there is nothing to ask the worker for.
    if (m_currentEback + (egptr() - eback()) >= m_dataSize) return traits_type::eof();
    if (isInline()) {
        try {
            inflateInline();
        } catch (...) {
            failWithCurrentError();
        }
    } else {
        requestBlock();
    }
    // A block that runs past the entry's size gives up its bytes with the error.
    const std::int64_t end = m_currentEback + (egptr() - eback());
    if (gptr() == egptr() || end > m_dataSize) raiseSizeMismatch(end);
    checkDelivered(position(), gptr(), static_cast<std::size_t>(egptr() - gptr()));
    return traits_type::to_int_type(*gptr());
}

std::int64_t FZLibStreambuf::seekTo(std::int64_t target) {
    rethrowWorkerError();
    if (target < position()) {
        if (seekInGetArea(target)) return target;
        if (isInline()) {
            restartInline();
        } else {
            m_resetNow = true;
            requestBlock();
        }
    }
    return skipTo(target);
}
