// WorldOperation: one call of the world service carried out as a step machine over a queue of
// requests. Its constructor queues the first requests; onRequestDone reads each finished
// request and may queue more; when the queue runs dry, the world connection invokes the
// completion callback, which as a rule calls finish, which hands the status and the results to
// the caller's callback.
//
// Threads: an operation has no lock; it is touched only by the thread that drives the world
// connection.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FSharedPtr.h"
#include "World/Requests/WorldRequest.h"

#include <cstdint>
#include <deque>
#include <functional>

class WorldOperation : public FBase {
public:
    using Completion = std::function<void(const FSharedPtr<WorldOperation>&)>;

    WorldOperation() = default;
    virtual ~WorldOperation();
    WorldOperation(const WorldOperation&) = delete;
    WorldOperation& operator=(const WorldOperation&) = delete;

    virtual bool succeeded() const { return m_status == 0; }
    // A request of this operation has finished: the base copies its status and removes the
    // front of the queue. Concrete classes read the request first and may queue more.
    virtual void onRequestDone(WorldRequest& request);
    // Hands the results to the caller's callback; the base does nothing.
    virtual void finish() {}

    // Appends a request (the back of the queue runs last).
    template <class Request>
    Request& queue(Request* request) {
        m_requests.push_back(FSharedPtr<WorldRequest>::wrap(request));
        return *request;
    }

    std::deque<FSharedPtr<WorldRequest>>& requests() { return m_requests; }

    std::int32_t m_status = 1;
    Completion m_completion;

protected:
    // The step-machine test of a batch: only the finished request is left in the queue.
    bool lastOfBatch() const { return m_requests.size() < 2; }

private:
    std::deque<FSharedPtr<WorldRequest>> m_requests;
};
