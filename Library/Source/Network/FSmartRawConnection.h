// FSmartRawConnection: a buffered TCP stream over one FRawConnection. It retries connects and
// sends, makes the socket again after a reset, and keeps received bytes as a queue of chunks
// from which exact byte counts are taken. One thread uses a connection at a time.
#pragma once

#include "Network/FRawConnection.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <streambuf>
#include <string>

class FSmartRawConnection : public FBase {
public:
    enum State : std::int32_t { k_connecting = 0, k_sending = 1, k_receiving = 2, k_idle = 3 };
    enum Status : std::int32_t { k_connectFailed = 0, k_sendFailed = 1, k_ok = 3 };

    // `socket` is the TCP socket to use; a new one when none is given.
    explicit FSmartRawConnection(std::unique_ptr<FRawConnection> socket = nullptr);
    virtual ~FSmartRawConnection();

    // Up to connectAttempts connects; false (status connect failed) when all failed. With
    // `timeoutMs` 0 or more every attempt ends by then.
    virtual bool connect(const FSharedPtr<FSocketAddress>& address, std::int32_t timeoutMs = -1);
    // Up to sendAttempts tries to send every byte; false (status send failed) when all failed.
    virtual bool send(const void* data, std::int32_t length);
    // send of the stream's remaining bytes.
    virtual bool sendStream(FInStreambuf& stream);
    // Makes sure at least `minimum` bytes are queued, receiving for at most `budget` ms, which
    // is lowered by the time spent, once: the whole time since the call began, not that time again
    // after every receive (which would spend the budget faster than the clock runs). Stops as soon
    // as the peer has closed: no byte can come any more, and waiting out the budget would only
    // spin on a socket that reports its close at once. True when they are.
    virtual bool fill(std::int32_t minimum, std::int32_t& budget);
    // All queued bytes, or exactly the count of the last fill (none when fewer are queued).
    virtual std::string take(bool all);
    // take, written to the output; the count written.
    virtual std::int32_t readInto(std::streambuf& output, bool all);
    virtual bool close();

    // The peer closed the connection: no more bytes will come.
    virtual bool peerClosed() const { return m_socket->peerClosed(); }
    std::int32_t queued() const { return m_total; }
    std::int32_t status() const { return m_status; }
    std::int32_t state() const { return m_state; }
    bool isOpen() const { return m_open; }
    FRawConnection& socket() { return *m_socket; }

    std::int32_t m_connectAttempts = 1;
    std::int32_t m_sendAttempts = 1;

protected:
    // After a reset, abort or time-out: makes the socket again. False for other errors.
    bool resetSocket();
    // Appends received bytes to the queue.
    void queue(std::string bytes);

    std::int32_t m_requested = 0;
    std::int32_t m_state = k_idle;

private:
    bool m_open;
    std::int32_t m_status = k_ok;
    std::unique_ptr<FRawConnection> m_socket;
    std::int32_t m_blockSize = 65536;
    std::int32_t m_total = 0;
    // Received bytes, oldest first; the front may be partly taken. Plain byte strings rather than
    // completed asynchronous results over memory streams: every chunk is received and taken by
    // the connection's one user thread, so nothing ever waits on a chunk, and a result per chunk
    // would only add a shared object, its lock and a stream position for each block received.
    // take() and readInto() keep the same bytes, in the same order, either way.
    std::deque<std::string> m_chunks;
    std::size_t m_frontTaken = 0;
    FSharedPtr<FSocketAddress> m_address;
};

// The engine clock's milliseconds, or the system's tick count before there is a clock. Any thread.
std::uint32_t networkClockNow();
