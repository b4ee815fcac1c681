/*
 * Moves bytes between callers and one socket. Received blocks pass through fill into the chunk
 * queue, and take or readInto removes them in order of arrival; m_total counts the bytes still
 * queued, and m_requested carries the count from fill to a later take. connect, send and fill hand
 * failures to resetSocket, which decides from the socket's last error whether to replace it.
 */
#include "Network/FSmartRawConnection.h"

#include "Modules/Core/FTimerModule.h"
#include "Win32/Windows.h"

#include <algorithm>
#include <vector>

std::uint32_t networkClockNow() {
    if (const FServiceUse<FClockService> clock(FEngine::k_slotClock); clock) return clock->now();
    return GetTickCount();
}

FSmartRawConnection::FSmartRawConnection(std::unique_ptr<FRawConnection> socket)
    : m_socket(socket ? std::move(socket) : std::make_unique<FRawConnection>()) {
    // Set in the body because m_open is declared before m_socket and so would be initialised
    // before the socket exists.
    m_open = m_socket->isOpen();
}

FSmartRawConnection::~FSmartRawConnection() { close(); }

bool FSmartRawConnection::connect(const FSharedPtr<FSocketAddress>& address, std::int32_t timeoutMs) {
    m_address = address;
    m_state = k_connecting;
    const std::uint32_t start = networkClockNow();
    for (std::int32_t attempt = 0; attempt < m_connectAttempts; ++attempt) {
        std::int32_t left = -1;
        if (timeoutMs >= 0) {
            // All attempts share one limit: with 10000 ms given and 4000 spent, the next gets
            // 6000. A limit of 0 ends the loop before any attempt.
            left = timeoutMs - static_cast<std::int32_t>(networkClockNow() - start);
            if (left <= 0) break;
        }
        // A failed connect closes the socket, so a further attempt needs a new one.
        if (!m_socket->isOpen()) m_socket->create();
        if (m_socket->connect(address, left)) {
            m_state = k_idle;
            return true;
        }
        resetSocket();
    }
    m_status = k_connectFailed;
    m_state = k_idle;
    return false;
}

bool FSmartRawConnection::send(const void* data, std::int32_t length) {
    m_state = k_sending;
    for (std::int32_t attempt = 0; attempt < m_sendAttempts; ++attempt) {
        std::int32_t sent = 0;
        // One send may accept only part of the data, so the loop goes on from the first unsent
        // byte. Each new attempt starts again at byte 0.
        while (sent < length) {
            const std::int32_t n = m_socket->send(static_cast<const char*>(data) + sent, length - sent);
            if (n < 0) break;
            sent += n;
        }
        if (sent == length) {
            m_state = k_idle;
            return true;
        }
        resetSocket();
    }
    m_status = k_sendFailed;
    m_state = k_idle;
    return false;
}

bool FSmartRawConnection::resetSocket() {
    switch (m_socket->error()) {
        case k_netReset:
        case k_netConnectionAborted:
        case k_netConnectionReset:
        case k_netTimedOut:
            m_socket->close();
            return m_socket->create();
        default:
            return false;
    }
}

void FSmartRawConnection::queue(std::string bytes) {
    // The size is read before the move, which leaves the string's content unspecified.
    m_total += static_cast<std::int32_t>(bytes.size());
    m_chunks.push_back(std::move(bytes));
}

bool FSmartRawConnection::fill(std::int32_t minimum, std::int32_t& budget) {
    m_requested = minimum;
    // Enough bytes are queued already: the budget stays untouched, but m_requested is set for
    // take.
    if (m_total >= minimum) return true;
    m_state = k_receiving;
    // Unsigned subtraction keeps the elapsed time right when the clock wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    const std::uint32_t start = networkClockNow();
    const std::int32_t initial = budget;
    std::vector<char> scratch(static_cast<std::size_t>(m_blockSize));
    while (budget > 0 && m_total < minimum && !peerClosed()) {
        m_socket->m_receiveWait = budget;
        const std::int32_t n = m_socket->receive(scratch.data(), m_blockSize);
        // A result of 0 means a time-out or the peer's close; the loop condition tells them apart.
        if (n < 0) {
            if (!resetSocket()) {
                budget = 0;  // the socket is gone: nothing more can arrive
                break;
            }
        } else if (n > 0) {
            queue(std::string(scratch.data(), static_cast<std::size_t>(n)));
        }
        // The time spent since the start, taken from the budget the call was given.
        budget = initial - static_cast<std::int32_t>(networkClockNow() - start);
    }
    m_state = k_idle;
    return m_total >= minimum;
}

bool FSmartRawConnection::sendStream(FInStreambuf& stream) {
    // Reading the stream into a string first lets a repeated attempt send the same bytes again.
    const std::string bytes = remainingBytesOf(stream);
    return send(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::int32_t FSmartRawConnection::readInto(std::streambuf& output, bool all) {
    const std::string bytes = take(all);
    if (!bytes.empty()) output.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<std::int32_t>(bytes.size());
}

std::string FSmartRawConnection::take(bool all) {
    const std::int32_t count = all ? m_total : (m_total < m_requested ? 0 : m_requested);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count));
    // With chunks of 5 and 7 bytes and a count of 8, the first chunk is used up and dropped, then
    // 3 bytes come from the second and m_frontTaken becomes 3. A count of 0 never touches front(),
    // which an empty queue does not have.
    while (static_cast<std::int32_t>(bytes.size()) < count) {
        const std::string& front = m_chunks.front();
        const std::size_t rest = front.size() - m_frontTaken;
        const std::size_t needed = static_cast<std::size_t>(count) - bytes.size();
        const std::size_t part = std::min(rest, needed);
        bytes.append(front, m_frontTaken, part);
        m_frontTaken += part;
        if (m_frontTaken == front.size()) {
            m_chunks.pop_front();
            m_frontTaken = 0;
        }
    }
    m_total -= count;
    return bytes;
}

// Queued bytes are kept and can still be taken afterwards.
bool FSmartRawConnection::close() {
    m_open = false;
    m_state = k_idle;
    return m_socket->close();
}
