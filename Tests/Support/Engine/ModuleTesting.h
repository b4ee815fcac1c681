// Shared pieces of the module tests: a clock service whose time the test sets, and a fixture
// with an engine of its own and a clean error reporter.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FTimerModule.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Win32/Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A clock service that reads what the test sets.
class FakeClock : public FClockService {
public:
    explicit FakeClock(std::uint32_t now = 0) : m_now(now) {}
    std::uint32_t now() override { return m_now.load(); }
    std::uint32_t runWord() override { return 0; }
    std::uint32_t shift(std::uint32_t delta) override { return delta; }
    void set(std::uint32_t now) { m_now = now; }
    void advance(std::uint32_t delta) { m_now += delta; }

private:
    std::atomic<std::uint32_t> m_now;
};

// Runs queued calls of the calling thread until none is left, swallowing what they throw
// (calls that re-raise a worker's error in this thread).
inline int drainQueuedCalls() {
    int thrown = 0;
    for (;;) {
        try {
            if (SleepEx(0, TRUE) != WAIT_IO_COMPLETION) return thrown;
        } catch (...) {
            ++thrown;
        }
    }
}

// Polls `condition` until it holds or about 10 s pass; true when it held.
inline bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Collects the log lines written while it lives.
class LogLines {
public:
    LogLines() {
        FLogHooks::setSink([this](const std::string& line) {
            std::lock_guard guard(m_lock);
            m_lines.push_back(line);
        });
    }
    ~LogLines() { FLogHooks::setSink({}); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> lines() {
        std::lock_guard guard(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// An engine for the test. The error reporter is reset before each test starts (the listener of
// Support/Engine/EveryTestStartsClean.cpp); the tear-down leaves it clean for what follows.
class EngineTest : public testing::Test {
protected:
    void TearDown() override {
        drainQueuedCalls();
        FErrorReporter::instance().setMessageBoxForTest({});
        FErrorReporter::instance().resetForTest();
    }

    FEngine m_engine;
};
