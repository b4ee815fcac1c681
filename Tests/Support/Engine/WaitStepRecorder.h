// Replaces the wait routine's step for a test: records each step (handle, milliseconds) and
// answers it through `answer` (WAIT_TIMEOUT when unset), without sleeping.
#pragma once

#include "Utilities/FUtilPlatformWindows.h"

#include <functional>
#include <mutex>
#include <vector>

class WaitStepRecorder {
public:
    struct Step {
        HANDLE handle;
        DWORD milliseconds;
        bool operator==(const Step&) const = default;
    };
    using Answer = std::function<DWORD(const Step& step, std::size_t index)>;

    explicit WaitStepRecorder(Answer answer = {}) {
        std::lock_guard guard(lock());
        steps().clear();
        answerFunction() = std::move(answer);
        setWaitStepForTest(&record);
    }
    ~WaitStepRecorder() { setWaitStepForTest(nullptr); }

    std::vector<Step> recorded() const {
        std::lock_guard guard(lock());
        return steps();
    }

private:
    static DWORD record(HANDLE handle, DWORD milliseconds) {
        Answer answer;
        Step step{handle, milliseconds};
        std::size_t index;
        {
            std::lock_guard guard(lock());
            index = steps().size();
            steps().push_back(step);
            answer = answerFunction();
        }
        return answer ? answer(step, index) : WAIT_TIMEOUT;
    }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<Step>& steps() {
        static std::vector<Step> s;
        return s;
    }
    static Answer& answerFunction() {
        static Answer a;
        return a;
    }
};
