// The call-queue service: how the graphics module and the scene objects reach the scene graph's
// call queue and its owner. The application module publishes it in the engine's call-queue slot;
// FCallQueueUse (FThreadCallQueue.h) reads the queue through it.
#pragma once

#include "Utilities/FEngineServices.h"
#include "Utilities/FSharedPtr.h"

class F2DRenderer;
class FThreadCallQueue;

class FCallQueueService : public FEngineInterface {
public:
    explicit FCallQueueService(Publishing publishing = k_publishNow)
        : FEngineInterface(FEngineServices::k_slotCallQueue, publishing) {}

    // Main thread: replaces the renderer handed to the scene's update and draw every frame.
    virtual void setFrameContext(const FSharedPtr<F2DRenderer>& renderer) = 0;
    // Any thread: the scene graph's call queue.
    virtual FThreadCallQueue* getCallQueue() = 0;
    // Main thread, inside a frame: updates the scene as the queue's draining thread.
    virtual void frameUpdate() = 0;
    // Main thread, inside a frame: draws the scene as the queue's draining thread.
    virtual void draw() = 0;
    // Application thread: the flush hand-shake (the queue's flush through the main thread's jobs).
    virtual void flushCalls() = 0;
    // Any thread: asks for a flush after the application thread's current job.
    virtual void requestFlush() = 0;
};
