// A stand-in for the program's main thread in scene tests: a thread with a job queue that runs
// frames (update and draw with itself as the call queue's draining thread), plain jobs, and the
// drain jobs of the flush hand-shake. The calling test thread plays the application thread.
#pragma once

#include "Utilities/FCallQueueService.h"
#include "Utilities/FThreadCallQueue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The call-queue service of a scene test: publishes the test's queue in the engine's slot while
// it exists; flushes go through the drainer when one is given.
class TestCallQueueService final : public FCallQueueService {
public:
    explicit TestCallQueueService(FThreadCallQueue& queue, FCallQueueDrainer* drainer = nullptr)
        : m_queue(queue), m_drainer(drainer) {}

    void setFrameContext(const FSharedPtr<F2DRenderer>&) override {}
    FThreadCallQueue* getCallQueue() override { return &m_queue; }
    void frameUpdate() override {}
    void draw() override {}
    void flushCalls() override {
        if (m_drainer) m_queue.flush(*m_drainer);
    }
    void requestFlush() override { ++m_flushRequests; }

    std::atomic<int> m_flushRequests{0};

private:
    FThreadCallQueue& m_queue;
    FCallQueueDrainer* m_drainer;
};

class SceneTestLoop final : public FCallQueueDrainer {
public:
    explicit SceneTestLoop(FThreadCallQueue& queue) : m_queue(queue), m_thread([this] { loop(); }) {}

    // Drain jobs still queued are discarded (their flushers go on), then the thread ends.
    ~SceneTestLoop() {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
            m_held = false;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void postDrain(FCallQueueDrainJob* job) override {
        push({[job] { job->run(); }, [job] { job->discard(); }});
        ++m_drainsPosted;
    }

    // Runs `draw` on the loop thread inside a frame window and waits for it: what the stub
    // renderer sees of the scene.
    void frame(const std::function<void()>& draw) {
        runAndWait([this, &draw] {
            FThreadCallQueue::OwnerScope owner(m_queue);
            draw();
        });
    }

    // Runs `job` on the loop thread outside the frame windows and waits for it.
    void runAndWait(const std::function<void()>& job) {
        std::mutex doneLock;
        std::condition_variable doneChanged;
        bool done = false;
        push({[&] {
                  job();
                  std::lock_guard guard(doneLock);
                  done = true;
                  doneChanged.notify_all();
              },
              {}});
        std::unique_lock guard(doneLock);
        doneChanged.wait(guard, [&] { return done; });
    }

    // While held, jobs queue up without running.
    void hold() {
        std::lock_guard guard(m_lock);
        m_held = true;
    }
    void resume() {
        {
            std::lock_guard guard(m_lock);
            m_held = false;
        }
        m_changed.notify_all();
    }
    // Drops every queued job; drain jobs are discarded.
    void discardQueued() {
        std::deque<Job> dropped;
        {
            std::lock_guard guard(m_lock);
            dropped.swap(m_jobs);
        }
        for (Job& job : dropped) {
            if (job.discard) job.discard();
        }
    }
    std::size_t queuedJobs() const {
        std::lock_guard guard(m_lock);
        return m_jobs.size();
    }
    int drainsPosted() const { return m_drainsPosted; }

    // Queues a job for the loop thread; `discard` runs instead when the job is dropped unrun.
    void post(std::function<void()> run, std::function<void()> discard) { push({std::move(run), std::move(discard)}); }

private:
    struct Job {
        std::function<void()> run;
        std::function<void()> discard;
    };

    void push(Job job) {
        {
            std::lock_guard guard(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_changed.notify_all();
    }

    void loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock guard(m_lock);
                m_changed.wait(guard, [this] { return m_stopping || (!m_held && !m_jobs.empty()); });
                if (m_stopping) break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job.run();
        }
        discardQueued();
    }

    FThreadCallQueue& m_queue;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_held = false;
    bool m_stopping = false;
    std::atomic<int> m_drainsPosted{0};
    std::thread m_thread;
};
