// FNetworkModuleWindows: the engine module of the program's own TCP networking. It starts
// WinSock, publishes FNetworkService in the network slot, makes HTTP clients, buffered stream
// connections and sockets, runs GET exchanges one after another on its own thread, and closes
// every connection still registered when it is destroyed. Exchange results reach the
// network-event listener's slot (see FHttpConnection).
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FThreadedModule.h"
#include "Network/FHttpConnection.h"
#include "Network/FRawConnection.h"
#include "Network/FSmartRawConnection.h"
#include "Utilities/FSharedPtr.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The connections the service made and that still live: address -> kind (0 HTTP client, 1
// stream connection, 2 socket). A connection leaves when it is released, dropped or destroyed.
// Any thread.
class FConnectionRegistry {
public:
    enum Kind : int { k_http = 0, k_stream = 1, k_socket = 2 };

    void add(const void* connection, int kind, std::function<void()> close);
    // True when the connection was registered.
    bool forget(const void* connection);
    bool contains(const void* connection) const;
    std::size_t size() const;
    // Closes every registered connection once and empties the registry.
    void closeAll();

private:
    struct Entry {
        int kind;
        std::function<void()> close;
    };
    mutable std::mutex m_lock;
    std::map<const void*, Entry> m_entries;
};

// A connection the service made: registered while it lives.
template <class Connection>
class FRegisteredConnection final : public Connection {
public:
    template <class... Args>
    FRegisteredConnection(std::shared_ptr<FConnectionRegistry> registry, int kind, Args&&... args)
        : Connection(std::forward<Args>(args)...), m_registry(std::move(registry)) {
        m_registry->add(this, kind, [this] { this->close(); });
    }
    ~FRegisteredConnection() override { m_registry->forget(this); }

private:
    std::shared_ptr<FConnectionRegistry> m_registry;
};

class FNetworkService : public FEngineInterface {
public:
    FNetworkService() : FEngineInterface(FEngine::k_slotNetwork) {}

    // Any thread.
    virtual FSharedPtr<FHttpConnection> createHttpClient(std::int32_t versionFlag, std::int32_t port) = 0;
    virtual FSharedPtr<FSmartRawConnection> createStreamConnection() = 0;
    virtual FSharedPtr<FRawConnection> createSocket() = 0;
    // Runs the client's GET exchange on the network thread. A client this service made is kept
    // alive by the exchange; any other must live until its last event.
    virtual void postGet(FHttpConnection* client, const FSharedPtr<FString>& host, const FSharedPtr<FString>& path) = 0;
    // Takes the connection out of the registry (caller's thread) and drops the caller's handle.
    template <class Connection>
    void releaseConnection(FSharedPtr<Connection>& connection) {
        forget(connection.get());
        connection.release();
    }
    // The same on the network thread, after the jobs already posted.
    virtual void dropConnection(const FSharedPtr<FHttpConnection>& connection) = 0;

protected:
    virtual void forget(const void* connection) = 0;
};

class FNetworkModuleWindows : public FThreadedModule {
public:
    // Main thread. Starts WinSock 2.0; raises the engine error when it cannot.
    FNetworkModuleWindows();
    // Main thread: closes the connections still registered and ends WinSock.
    ~FNetworkModuleWindows() override;

    int startGroup() const override { return 7; }

    FNetworkService& service() { return m_service; }
    const FConnectionRegistry& registry() const { return *m_registry; }

private:
    class Service : public FNetworkService {
    public:
        explicit Service(FNetworkModuleWindows& module) : m_module(module) {}
        FSharedPtr<FHttpConnection> createHttpClient(std::int32_t versionFlag, std::int32_t port) override;
        FSharedPtr<FSmartRawConnection> createStreamConnection() override;
        FSharedPtr<FRawConnection> createSocket() override;
        void postGet(FHttpConnection* client, const FSharedPtr<FString>& host,
                     const FSharedPtr<FString>& path) override;
        void dropConnection(const FSharedPtr<FHttpConnection>& connection) override;

    protected:
        void forget(const void* connection) override { m_module.m_registry->forget(connection); }

    private:
        FNetworkModuleWindows& m_module;
    };

    // Network thread.
    void runGet(FHttpConnection* client, FSharedPtr<FHttpConnection> keep, FSharedPtr<FString> host,
                FSharedPtr<FString> path);
    void forgetConnection(FSharedPtr<FHttpConnection> connection);

    std::shared_ptr<FConnectionRegistry> m_registry = std::make_shared<FConnectionRegistry>();
    Service m_service{*this};
};
