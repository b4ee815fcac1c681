// WorldConnection: runs the world's operations one at a time, in the order they were queued,
// and their requests one at a time: a local query runs to its end inside the call, a web request
// or download is handed to the web-script client and the connection waits for the network
// event that ends it, any other request completes at once. When an operation has no request
// left its completion callback runs and the next operation starts, within the same call.
//
// It publishes the world-connection control (queue an operation, set the server, add a template
// database) and the world network-event sink, which the application module hands every network
// event before the current screen sees it. It is never in the engine's module list.
//
// Threads: every entry point runs on one thread, the application thread (where the network
// events arrive); no locks.
#pragma once

#include "Modules/Core/FApplicationService.h"
#include "Modules/Core/FModule.h"
#include "Utilities/FSharedPtr.h"
#include "World/Connection/FLocalDatabase.h"
#include "World/Connection/WebScriptClient.h"
#include "World/Requests/WorldOperation.h"

#include <deque>

class WorldConnectionControl : public FEngineInterface {
public:
    WorldConnectionControl() : FEngineInterface(FEngineServices::k_slotWorldConnection) {}
    virtual void queueOperation(const FSharedPtr<WorldOperation>& operation) = 0;
    virtual void setServerBaseAddress(const FString& address) = 0;
    virtual void addTemplateDatabase(const FString& name) = 0;
};

using WorldNetworkSink = FNetworkEventReceiver<FEngineServices::k_slotWorldNetworkSink>;

class WorldConnection : public FModule {
public:
    explicit WorldConnection(WorldSettings settings = readWorldSettings());
    ~WorldConnection() override;

    // Appends the operation; when the queue was empty it starts at once, so an operation of
    // local requests only has completed when this returns.
    void queueOperation(const FSharedPtr<WorldOperation>& operation);
    void setServerBaseAddress(const FString& address) { m_webClient.setServerBaseAddress(address); }
    void addTemplateDatabase(const FString& name) { m_database.addTemplateDatabase(name); }
    // The data folder of the database and the downloads: a full path ending with a separator.
    void setDataFolder(const FString& folder);
    void setSessionId(const FString& session) { m_webClient.setSessionId(session); }

    // Runs the front operation as far as it goes without waiting.
    void pump();

    // The network events (the sink forwards them).
    void onNetworkError(std::int32_t connection, std::int32_t code);
    void onDataReceived(std::int32_t connection, const FSharedPtr<void>& data);
    void onDataReceived(std::int32_t connection, const std::string& body);
    void onFileReceived(std::int32_t connection);
    void onPostSent(std::int32_t connection);
    void onFinished(std::int32_t connection);

    std::size_t queuedOperations() const { return m_operations.size(); }
    FLocalDatabase& database() { return m_database; }
    WebScriptClient& webClient() { return m_webClient; }

private:
    class Control final : public WorldConnectionControl {
    public:
        explicit Control(WorldConnection& owner) : m_owner(owner) {}
        void queueOperation(const FSharedPtr<WorldOperation>& operation) override { m_owner.queueOperation(operation); }
        void setServerBaseAddress(const FString& address) override { m_owner.setServerBaseAddress(address); }
        void addTemplateDatabase(const FString& name) override { m_owner.addTemplateDatabase(name); }

    private:
        WorldConnection& m_owner;
    };
    class Sink final : public WorldNetworkSink {
    public:
        explicit Sink(WorldConnection& owner) : m_owner(owner) {}
        void onNetworkError(std::int32_t id, std::int32_t code) override { m_owner.onNetworkError(id, code); }
        void onRequestSent(std::int32_t) override {}
        void onDataReceived(std::int32_t id, const FSharedPtr<void>& data) override {
            m_owner.onDataReceived(id, data);
        }
        void onFileReceived(std::int32_t id, const FString&) override { m_owner.onFileReceived(id); }
        void onPostSent(std::int32_t id) override { m_owner.onPostSent(id); }
        void onFinished(std::int32_t id) override { m_owner.onFinished(id); }

    private:
        WorldConnection& m_owner;
    };

    Control m_control{*this};
    Sink m_sink{*this};
    FLocalDatabase m_database;
    WebScriptClient m_webClient;
    std::deque<FSharedPtr<WorldOperation>> m_operations;
    FString m_dataFolder;
};
