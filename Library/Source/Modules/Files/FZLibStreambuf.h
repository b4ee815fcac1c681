// FZLibStreambuf: a deflated zip entry. A worker thread inflates the entry's window of the
// archive stream one block ahead of the reader; the two hand the get area over through a pair
// of signals. zlib inflates straight into the block's buffer. The first block is one window
// long; later ones double up to k_maximumWindowsPerBlock windows, so that a long read changes
// hands less often. A backward seek
// beyond the put-back room restarts the worker from the entry's first compressed byte.
//
// A large read (at least k_directMinimum bytes once the get area is used up) is answered
// without the block: the worker inflates straight into the caller's buffer, after handing over
// what it had gathered ahead, and gathers nothing more until the next request; meanwhile the
// reader inflates further large reads straight into their buffers itself, without waking the
// worker. The last byte of the entry always comes through a block, which tells data longer or
// shorter than the entry says.
//
// A small entry (at most k_inlineLimit inflated bytes) has no worker: the reader inflates it
// block by block itself, which costs far less than waking a thread for it. A read that takes
// the rest of a small entry is inflated straight into the caller's buffer; a byte inflated
// beyond it tells data longer than the entry says. A small entry's blocks are made when first
// needed: a whole read needs only the put-back room.
//
// Each thread keeps the inflate state of the last entry it finished with, reset, for the next
// one it starts (zlib's state, about 7 KB, and its 32 KB window once an entry needed one): a
// small entry then costs no allocation and set-up of zlib's state.
//
// Threads: the reading operations belong to one reader thread at a time; the worker is private.
// The worker is the stream's work item: it takes a pooled thread (a thread of its own when no
// pool is published) when the stream is built, and start() sets it running.
#pragma once

#include "Modules/Core/FThreadWindows.h"
#include "Modules/Files/FZipStreambuf.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <exception>
#include <memory>

struct z_stream_s;

class FZLibStreambuf : public FSubStreambuf, private FRunnable {
public:
    // Any thread; raises when no thread can be had for the worker.
    explicit FZLibStreambuf(const FZipEntryParams& params);
    // Ends the worker and waits for it, without a time limit. The thread that drops the stream.
    ~FZLibStreambuf() override;

    bool isDirect() const override { return false; }
    // Sets the worker running; later calls do nothing. The reader's thread.
    void start() override;

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* out, std::streamsize count) override;
    // Backwards beyond the put-back room restarts the worker; forwards inflates and drops.
    std::int64_t seekTo(std::int64_t target) override;

private:
    // The worker's body (the pooled thread).
    void work() override;
    void inflatePass();
    // Sets up inflating from the entry's first compressed byte: takes the thread's spare
    // state, or makes one.
    void beginInflate();
    // Ends inflating: the state becomes the thread's spare when it has none, else it is freed.
    void endInflate();
    // Points zlib at the next input when it has used up the last: where the archive keeps the
    // entry in memory, the rest of it at once; else the next chunk read into the input buffer.
    void feedInput();
    // Inflates into [out, out + room), reading input as it goes, until the room is full, the
    // data ends or an error; adds the bytes made to `made` and answers zlib's last result
    // (Z_OK when the room is full).
    int inflateInto(char* out, std::size_t room, std::size_t& made);
    // Asks the worker for the next block; rethrows an error the worker met.
    void requestBlock();
    // Raises the stream's failure, or an error the worker met.
    void rethrowWorkerError();
    // The reader: fails the stream with the damaged-entry error for data that ends at `end`.
    [[noreturn]] void raiseSizeMismatch(std::int64_t end);
    // Waits until the worker's body has returned (it ends soon after a close or an error).
    void waitForWorkerEnd();
    // Inflates into the next block until it holds the block target (worker thread).
    int gather();
    // Waits for the reader's request (worker thread); false when the stream is closing or
    // restarting instead.
    bool awaitRequest();
    // Installs the gathered block as the get area (worker thread, while the reader waits).
    void installBlock();
    // Answers a direct request: the gathered bytes first, then inflated straight into the
    // caller's buffer; `result` is the inflate state so far and the answer the state after.
    int deliverDirect(int result);
    // Reads `count` bytes into `out` through the worker (reader; the get area is used up);
    // answers the bytes delivered.
    std::size_t readDirect(char* out, std::size_t count);
    // A small entry: inflates the next block on the reader's thread, or starts again from the
    // entry's first compressed byte.
    void inflateInline();
    void restartInline();
    // A small entry's reads; the rest of the entry goes straight into the caller's buffer.
    std::streamsize readInline(char* out, std::streamsize count);
    // Inflates the rest of a small entry, `count` bytes, into `out` and leaves the position
    // at the end; raises when the data ends anywhere else. Answers `count`.
    std::size_t inflateRestInline(char* out, std::size_t count);
    // Sets up the reader's own inflate state once (small entries).
    void beginInlineInflate();
    // Raises the error of an inflate pass that ended with `result`.
    [[noreturn]] void raiseInflateResult(int result) const;

    static constexpr int k_windowBits = 15;
    static constexpr std::size_t k_windowSize = std::size_t(1) << k_windowBits;
    static constexpr std::size_t k_inputSize = 16384;
    static constexpr std::size_t k_maximumWindowsPerBlock = 8;

public:
    // Reads of at least this many bytes past the get area go straight into the caller's buffer.
    static constexpr std::size_t k_directMinimum = k_windowSize;
    // Entries inflating to at most this many bytes are inflated on the reader's thread.
    static constexpr std::int64_t k_inlineLimit = 2 * static_cast<std::int64_t>(k_windowSize);

private:
    // A block's buffer: k_putBack bytes of room, then the block. Not cleared when made.
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;

        char* data() { return bytes.get(); }
        // Makes the buffer at least `wanted` bytes long, keeping its first `keep` bytes.
        void reserve(std::size_t wanted, std::size_t keep);
    };

    // The hand-over between the reader and the worker (entries with a worker only).
    struct Handover {
        FSignalWindows wanted;  // the reader asks for the next block
        FSignalWindows ready;  // the worker has installed it
        FSignalWindows finished;  // released once when the worker's body returns
    };

    std::unique_ptr<z_stream_s> m_zstream;  // while inflating
    std::size_t m_inputCapacity;
    std::unique_ptr<unsigned char[]> m_input;  // made when first needed
    // Blocks alternate between two buffers; each block lands behind k_putBack bytes of room.
    Block m_blocks[2];
    std::size_t m_inlineBlockSize = 0;  // a small entry's block, put-back room not counted
    int m_nextBlock = 0;
    std::size_t m_gathered = 0;  // bytes of the next block inflated so far (worker)
    std::size_t m_blockTarget = 0;  // bytes the next block gathers before it is handed over
    bool m_inflating = false;  // the reader's own inflate state is set up (small entries)
    // A direct request: set by the reader before it asks, answered by the worker before ready.
    char* m_directOut = nullptr;
    std::size_t m_directWant = 0;
    std::size_t m_directMade = 0;
    // Set by the worker when it gathers nothing until the next request; the reader then owns the
    // inflate state and leaves zlib's last result in m_parkedResult. Handed over with the signals.
    bool m_parked = false;
    int m_parkedResult = 0;

    std::atomic<bool> m_closeNow{false};  // set by the destructor
    std::atomic<bool> m_resetNow{false};  // set by a backward seek that needs a restart
    std::atomic<bool> m_failed{false};  // m_workerError holds the error
    bool m_started = false;
    bool m_workerEnded = false;  // the reader has seen the finished signal
    std::unique_ptr<Handover> m_handover;
    // The error that ended the worker (the reader's own are the stream's failure).
    std::exception_ptr m_workerError;
};
