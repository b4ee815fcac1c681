#include "Network/FRawConnection.h"

#include "Win32/Windows.h"
#include "Win32/WinSock.h"

#include <cstring>

FNetworkError toNetworkError(int wsaError) {
    switch (wsaError) {
        case WSA_NOT_ENOUGH_MEMORY:
            return k_netNoMemory;
        case WSAEMFILE:
            return k_netTooManySockets;
        case WSAEADDRINUSE:
            return k_netAddressInUse;
        case WSAEADDRNOTAVAIL:
            return k_netAddressNotAvailable;
        case WSAENETDOWN:
            return k_netDown;
        case WSAENETUNREACH:
            return k_netUnreachable;
        case WSAENETRESET:
            return k_netReset;
        case WSAECONNABORTED:
            return k_netConnectionAborted;
        case WSAECONNRESET:
            return k_netConnectionReset;
        case WSAENOBUFS:
            return k_netNoBuffers;
        case WSAETIMEDOUT:
            return k_netTimedOut;
        case WSAECONNREFUSED:
            return k_netConnectionRefused;
        case WSAEHOSTDOWN:
            return k_netHostDown;
        case WSAEHOSTUNREACH:
            return k_netHostUnreachable;
        case WSAHOST_NOT_FOUND:
            return k_netHostNotFound;
        case WSANOTINITIALISED:
            return k_netNotInitialised;
        default:
            return k_netOther;
    }
}

FSocketAddress resolveAddress(const FSharedPtr<FString>& host, int port) {
    FSocketAddress record;
    if (!host || host->empty()) return record;
    const std::string name = host->toAsciiString();
    std::uint32_t address = static_cast<std::uint32_t>(inet_addr(name.c_str()));
    if (address == 0 || address == INADDR_NONE) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int result = getaddrinfo(name.c_str(), nullptr, &hints, &found);
        if (result != 0 || !found) {
            record.m_error = toNetworkError(result != 0 ? result : WSAHOST_NOT_FOUND);
            return record;
        }
        sockaddr_in first{};
        std::memcpy(&first, found->ai_addr, sizeof first);
        address = first.sin_addr.s_addr;
        freeaddrinfo(found);
    }
    record.m_family = AF_INET;
    record.m_port = htons(static_cast<u_short>(port));
    record.m_address = address;
    record.m_valid = true;
    return record;
}

FRawConnection::FRawConnection() : m_handle(INVALID_SOCKET) { create(); }

FRawConnection::~FRawConnection() { close(); }

bool FRawConnection::create() {
    m_error = k_netNoError;
    if (m_handle != INVALID_SOCKET) return true;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        m_error = toNetworkError(WSAGetLastError());
        m_open = false;
        return false;
    }
    m_handle = s;
    m_open = true;
    m_peerClosed = false;
    return true;
}

bool FRawConnection::close() {
    if (m_handle == INVALID_SOCKET) return true;
    if (closesocket(m_handle) != 0) {
        m_error = toNetworkError(WSAGetLastError());
        return false;
    }
    m_handle = INVALID_SOCKET;
    m_open = false;
    return true;
}

bool FRawConnection::connect(const FSharedPtr<FSocketAddress>& address) {
    if (!m_open || !address || !address->m_valid) return false;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = address->m_port;
    target.sin_addr.s_addr = address->m_address;
    if (::connect(m_handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        m_error = toNetworkError(WSAGetLastError());
        close();
        return false;
    }
    sockaddr_in peer{};
    int size = sizeof peer;
    if (getpeername(m_handle, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
        m_error = toNetworkError(WSAGetLastError());
        close();
        return false;
    }
    m_peer.m_valid = true;
    m_peer.m_address = peer.sin_addr.s_addr;
    m_peer.m_port = peer.sin_port;
    return true;
}

bool FRawConnection::waitReadable(std::int32_t milliseconds) {
    if (m_handle == INVALID_SOCKET) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_handle, &readable);
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int ready = select(0, &readable, static_cast<fd_set*>(nullptr), static_cast<fd_set*>(nullptr),
                             milliseconds != 0 ? &limit : nullptr);
    if (ready == SOCKET_ERROR) {
        m_error = toNetworkError(WSAGetLastError());
        return false;
    }
    return ready > 0 && FD_ISSET(m_handle, &readable);
}

std::int32_t FRawConnection::send(const void* data, std::int32_t length) {
    const int sent = ::send(m_handle, static_cast<const char*>(data), length, 0);
    if (sent < 0) m_error = toNetworkError(WSAGetLastError());
    return sent;
}

std::int32_t FRawConnection::receive(void* buffer, std::int32_t size) {
    if (m_receiveWait >= 0 && !waitReadable(m_receiveWait)) return 0;
    const int received = recv(m_handle, static_cast<char*>(buffer), size, 0);
    if (received < 0) m_error = toNetworkError(WSAGetLastError());
    if (received == 0 && size > 0) m_peerClosed = true;
    return received;
}
