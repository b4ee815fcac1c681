#include "Modules/FZLibStreambuf.h"

#include "Utilities/FDebug.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

FZLibStreambuf::FZLibStreambuf(const FZipEntryParams& params)
    : FStreambufInterface(params.uncompressedSize),
      FSubStreambuf(params),
      m_zstream(std::make_unique<z_stream>()),
      m_input(k_inputSize),
      m_window(k_windowSize) {
    for (std::vector<char>& block : m_blocks) block.resize(k_putBack + k_windowSize);
}

FZLibStreambuf::~FZLibStreambuf() {
    m_closeNow = true;
    m_wanted.release();
    waitForWorkerEnd();
    join();
}

void FZLibStreambuf::start() {
    if (m_started) return;
    m_started = true;
    FRunnable::start();
}

void FZLibStreambuf::waitForWorkerEnd() {
    if (!m_started || m_workerEnded) return;
    // Not the engine's wait: it must not throw here, and the worker ends by itself once closed
    // or once an error has been reported (its own waits then unwind). After an error the item
    // may be done without ever running its work, so its done state counts as the end too.
    while (WaitForSingleObject(m_finished.handle(), 50) == WAIT_TIMEOUT) {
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
        m_ready.release();
    }
    m_finished.release();
}

void FZLibStreambuf::inflatePass() {
    z_stream& stream = *m_zstream;
    stream = z_stream{};
    const int init = inflateBackInit(&stream, k_windowBits, m_window.data());
    if (init != Z_OK) F_RAISE(9, "inflateBack*Init m_windowBits (" << k_windowBits << ") returned " << init);
    // Frees the inflate state however the pass ends.
    struct End {
        z_stream& stream;
        ~End() { inflateBackEnd(&stream); }
    } end{stream};
    m_callbackError = nullptr;
    const int result = inflateBack(&stream, &FZLibStreambuf::input, this, &FZLibStreambuf::output, this);
    if (m_callbackError) std::rethrow_exception(m_callbackError);
    if (result == Z_STREAM_END) {
        // Everything is delivered: requests past the end get nothing new, until a restart or
        // the close.
        for (;;) {
            m_wanted.wait();
            if (m_closeNow || m_resetNow) break;
            m_ready.release();
        }
    } else if (!((m_closeNow || m_resetNow) && result == Z_BUF_ERROR)) {
        F_RAISE(9, "result (" << result << ") == Z_STREAM_END || ((m_closeNow (" << int(m_closeNow.load())
                              << ") || m_resetNow (" << int(m_resetNow.load()) << ") && result == Z_BUF_ERROR)");
    }
    setg(nullptr, nullptr, nullptr);
    if (m_resetNow && !m_closeNow) {
        m_inputCurrentPos = 0;
        m_currentEback = 0;
        // An encrypted entry starts again from its header and the initial keys.
        if (m_filter) m_filter->reset();
        m_resetNow = false;
    }
    m_ready.release();
}

unsigned FZLibStreambuf::input(void* self, unsigned char** buffer) {
    FZLibStreambuf& s = *static_cast<FZLibStreambuf*>(self);
    *buffer = s.m_input.data();
    const std::int64_t count = std::min<std::int64_t>(s.inputLeft(), static_cast<std::int64_t>(k_inputSize));
    if (count <= 0) return 0;
    try {
        s.readInput(reinterpret_cast<char*>(s.m_input.data()), count);
    } catch (...) {
        s.m_callbackError = std::current_exception();
        return 0;
    }
    return static_cast<unsigned>(count);
}

int FZLibStreambuf::output(void* self, unsigned char* block, unsigned length) {
    FZLibStreambuf& s = *static_cast<FZLibStreambuf*>(self);
    char* start = s.m_blocks[s.m_nextBlock].data() + k_putBack;
    std::memcpy(start, block, length);
    try {
        s.m_wanted.wait();
    } catch (...) {
        s.m_callbackError = std::current_exception();
        return 1;
    }
    if (s.m_closeNow || s.m_resetNow) return 1;
    // The reader is waiting: the get area is ours until the ready signal.
    const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(s.gptr() - s.eback()), k_putBack);
    s.keepPutBack(start - keep);
    s.setg(start - keep, start, start + length);
    s.m_nextBlock ^= 1;
    s.m_ready.release();
    return 0;
}

// Reader

void FZLibStreambuf::rethrowWorkerError() {
    if (m_failed) std::rethrow_exception(m_workerError);
}

void FZLibStreambuf::requestBlock() {
    rethrowWorkerError();
    start();
    m_wanted.release();
    try {
        m_ready.wait();
    } catch (const FDebug::TreatedException&) {
        // The wait unwinds once an error is reported; the worker's waits do too, so it ends
        // soon. When the error was its own, pass that on.
        waitForWorkerEnd();
        rethrowWorkerError();
        throw;
    }
    rethrowWorkerError();
}

FZLibStreambuf::int_type FZLibStreambuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Past the last block there is nothing to ask the worker for.
    if (m_currentEback + (egptr() - eback()) >= m_dataSize) return traits_type::eof();
    requestBlock();
    const std::int64_t end = m_currentEback + (egptr() - eback());
    if (gptr() == egptr() || end > m_dataSize)
        F_RAISE(9, "Damaged entry: inflated size (" << end << ") == m_dataSize (" << m_dataSize << ")");
    checkDelivered(position(), gptr(), static_cast<std::size_t>(egptr() - gptr()));
    return traits_type::to_int_type(*gptr());
}

std::int64_t FZLibStreambuf::seekTo(std::int64_t target) {
    if (target < position()) {
        if (seekInGetArea(target)) return target;
        m_resetNow = true;
        requestBlock();
    }
    return skipTo(target);
}
