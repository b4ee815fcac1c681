/*
 * Drives queued operations through a single loop, pump(), which works on the front operation and
 * its front request. Local queries finish inside the loop, whereas a web request normally leaves
 * it, and the network event that ends the request enters it again. Events go to the web client
 * first, and the loop resumes only if the client recognises the connection as the one in flight.
 */
#include "World/Connection/WorldConnection.h"

#include "Utilities/FInStreambuf.h"

WorldConnection::WorldConnection(WorldSettings settings) : m_webClient(std::move(settings)) {}

WorldConnection::~WorldConnection() {
    m_operations.clear();  // no completion callback runs
    untrack();
}

void WorldConnection::setDataFolder(const FString& folder) {
    // The own copy is given to each request when pump() starts it, so a change also reaches
    // requests already queued but not yet started.
    m_dataFolder = folder;
    m_database.setDataFolder(folder);
    m_webClient.setDataFolder(folder);
}

void WorldConnection::queueOperation(const FSharedPtr<WorldOperation>& operation) {
    if (!operation) return;
    // Taken before the push. An operation being run stays in the queue, so a call from its
    // completion callback or a request handler sees a busy queue and does not nest a second
    // pump().
    const bool idle = m_operations.empty();
    m_operations.push_back(operation);
    if (idle) pump();
}

void WorldConnection::pump() {
    while (!m_operations.empty()) {
        // A copied handle, which keeps the operation and the `requests` reference below valid
        // while callbacks run.
        const FSharedPtr<WorldOperation> operation = m_operations.front();
        std::deque<FSharedPtr<WorldRequest>>& requests = operation->requests();
        if (requests.empty()) {
            // The callback may queue more: they are appended and start in this loop.
            if (operation->m_completion) operation->m_completion(operation);
            // Popped only after the callback; popping earlier could leave the queue empty and let
            // the callback start a nested pump().
            m_operations.pop_front();
            continue;
        }
        const FSharedPtr<WorldRequest> request = requests.front();
        request->setDataFolder(m_dataFolder);
        switch (request->m_kind) {
            case WorldRequest::k_local:
                m_database.execute(request);
                break;
            case WorldRequest::k_network:
                m_webClient.submit(request);
                // submit() may already have ended the request, for instance when the world is not
                // configured. No event will follow then, so the loop has to carry on by itself.
                if (!request->done()) return;  // the network event that ends it pumps again
                break;
            default:
                break;
        }
        request->notifyOwner();  // a request that could not run (a query without statements)
        // An operation whose handler kept the finished request drops it here.
        if (!requests.empty() && requests.front() == request) requests.pop_front();
    }
}

void WorldConnection::onNetworkError(std::int32_t connection, std::int32_t code) {
    if (m_webClient.onNetworkError(connection, code)) pump();
}

void WorldConnection::onDataReceived(std::int32_t connection, const FSharedPtr<void>& data) {
    std::string body;
    if (data.holder()) {
        // The reference added here is for the typed handle made next; `data` keeps its own.
        data.holder()->addRef();
        const auto stream = FSharedPtr<FInStreambuf>::fromHolder(data.holder());
        if (FInStreambuf* in = FAsyncResult::wait(stream)) {
            char block[4096];
            // Reads until the stream gives nothing more: 10000 bytes arrive as 4096, 4096 and
            // 1808. Without a stream the body stays empty but is still passed on, so the request
            // completes and the queue moves.
            for (std::streamsize n; (n = in->sgetn(block, sizeof block)) > 0;)
                body.append(block, static_cast<std::size_t>(n));
        }
    }
    onDataReceived(connection, body);
}

void WorldConnection::onDataReceived(std::int32_t connection, const std::string& body) {
    if (m_webClient.onDataReceived(connection, body)) pump();
}

void WorldConnection::onFileReceived(std::int32_t connection) {
    if (m_webClient.onFileReceived(connection)) pump();
}

void WorldConnection::onPostSent(std::int32_t connection) {
    if (m_webClient.onPostSent(connection)) pump();
}

// No pump() here: the request was completed by an earlier event, and this one only releases its
// connection.
void WorldConnection::onFinished(std::int32_t connection) { m_webClient.onFinished(connection); }
