/*
 * Starts and ends WinSock with the module, makes connections that sit in a shared registry while
 * they live, and hands GET exchanges to the module's own thread. Service calls arrive on the
 * caller's thread and either build an object at once or post a message; runGet and
 * forgetConnection are the receiving ends of those messages. The registry is what lets the
 * destructor close connections that callers still hold.
 */
#include "Network/FNetworkModuleWindows.h"

#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Win32/Windows.h"
#include "Win32/WinSock.h"

void FConnectionRegistry::add(const void* connection, int kind, std::function<void()> close) {
    std::lock_guard guard(m_lock);
    // Adding an address again replaces its entry, so a reused address never keeps the close
    // function of an earlier object.
    m_entries[connection] = Entry{kind, std::move(close)};
}

bool FConnectionRegistry::forget(const void* connection) {
    std::lock_guard guard(m_lock);
    // False for an unknown address is a normal result: after releaseConnection or closeAll has
    // removed the entry, the connection's destructor calls this once more.
    return m_entries.erase(connection) != 0;
}

bool FConnectionRegistry::contains(const void* connection) const {
    std::lock_guard guard(m_lock);
    return m_entries.count(connection) != 0;
}

std::size_t FConnectionRegistry::size() const {
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

void FConnectionRegistry::closeAll() {
    // Under the lock, so that a connection being destroyed meanwhile waits in its forget and is
    // still whole while it is closed.
    std::lock_guard guard(m_lock);
    // The mutex is not recursive, so a close function run here must not call back into the
    // registry.
    for (auto& [connection, entry] : m_entries) entry.close();
    m_entries.clear();
}

FNetworkModuleWindows::FNetworkModuleWindows() : FThreadedModule(k_noPeriod) {
    WSADATA data{};
    // WSAStartup returns its error code directly; WSAGetLastError is not usable before it has
    // succeeded.
    if (WSAStartup(MAKEWORD(2, 0), &data) != 0) {
        raiseError(beginError("FNetworkModuleWindows", 26)
                   << messageText(19) << u"\n\n"
                   << "Error opening windows socket interface (probably no WinSock DLL).");
    }
}

FNetworkModuleWindows::~FNetworkModuleWindows() {
    // Callers on other threads find no service from here on (those inside finish first).
    m_service.withdraw();
    // Closing comes before WSACleanup because closesocket needs a running WinSock. Connections
    // that outlive the module share ownership of the registry, so their later forget still finds
    // it and just returns false.
    m_registry->closeAll();
    WSACleanup();
}

FSharedPtr<FHttpConnection> FNetworkModuleWindows::Service::createHttpClient(std::int32_t versionFlag,
                                                                             std::int32_t port) {
    FSharedPtr<FHttpConnection> client = FSharedPtr<FHttpConnection>::wrap(new FRegisteredConnection<FHttpConnection>(
        m_module.m_registry, FConnectionRegistry::k_http, versionFlag, port, nullptr));
    // postGet receives only a bare pointer; this holder is how it gets back to the reference
    // count.
    if (client) client->m_ownHolder = client.holder();
    return client;
}

FSharedPtr<FSmartRawConnection> FNetworkModuleWindows::Service::createStreamConnection() {
    return FSharedPtr<FSmartRawConnection>::wrap(
        new FRegisteredConnection<FSmartRawConnection>(m_module.m_registry, FConnectionRegistry::k_stream, nullptr));
}

FSharedPtr<FRawConnection> FNetworkModuleWindows::Service::createSocket() {
    return FSharedPtr<FRawConnection>::wrap(
        new FRegisteredConnection<FRawConnection>(m_module.m_registry, FConnectionRegistry::k_socket));
}

void FNetworkModuleWindows::Service::postGet(FHttpConnection* client, const FSharedPtr<FString>& host,
                                             const FSharedPtr<FString>& path) {
    // The job holds the client until its exchange has returned: the caller may release its own
    // handle at the last event.
    FSharedPtr<FHttpConnection> keep;
    // Without a holder, keep stays empty and the message extends no lifetime.
    if (client->m_ownHolder) {
        client->m_ownHolder->addRef();
        keep = FSharedPtr<FHttpConnection>::fromHolder(client->m_ownHolder);
    }
    m_module.m_tracked.store(1);
    m_module.postMessage(makeBoundCall(&m_module, &FNetworkModuleWindows::runGet, client, keep, host, path));
}

void FNetworkModuleWindows::Service::dropConnection(const FSharedPtr<FHttpConnection>& connection) {
    m_module.m_tracked.store(1);
    // The message carries a handle, so the client cannot be destroyed, nor its address reused,
    // before the entry is removed.
    m_module.postMessage(makeBoundCall(&m_module, &FNetworkModuleWindows::forgetConnection, connection));
}

// The unnamed parameter is the reference taken in postGet; it is there only to outlast the call to
// client->runGet.
void FNetworkModuleWindows::runGet(FHttpConnection* client, FSharedPtr<FHttpConnection>, FSharedPtr<FString> host,
                                   FSharedPtr<FString> path) {
    k_logNetworkHttp.m_enableFlags[0] = true;
    client->runGet(host, path);
}

void FNetworkModuleWindows::forgetConnection(FSharedPtr<FHttpConnection> connection) {
    m_registry->forget(connection.get());
}
