// Stand-ins for what the game model and the behaviour machines reach: a contestant's avatar and
// the avatars' view that record what they are asked, a show floor that records the operations
// the machines call and answers the reads the test sets, and a dispatcher whose queued jobs the
// test runs (playing the application thread).
#pragma once

#include "Agnostic/Model/ContestantAvatarView.h"
#include "Agnostic/Model/ShowFloor.h"
#include "Utilities/FDelegate.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace behaviourtest {

// Records plays as "<slot> once|loop [blend]" and the callbacks set; fireEnd invokes the
// callback held, as the avatar does when an animation played once ends.
class RecordingAvatar final : public ContestantAvatar {
public:
    explicit RecordingAvatar(AvatarVisualRecord visual = {}, std::vector<std::string>* calls = nullptr)
        : m_visual(std::move(visual)), m_calls(calls ? calls : &m_ownCalls) {}
    ~RecordingAvatar() override { freeDelegate(m_end); }

    AvatarVisualRecord getVisual() const override { return m_visual; }
    void setPartModelOnOwnerThread(const std::string& model) override { m_calls->push_back("part10 " + model); }
    void showPart10OnOwnerThread() override { m_calls->push_back("show10"); }
    void playAnimation(std::int32_t slot, std::uint32_t mode, bool blend) override {
        plays.push_back(std::to_string(slot) +
                        (mode == k_once   ? " once"
                         : mode == k_loop ? " loop"
                                          : " mode?") +
                        (blend ? " blend" : ""));
    }
    void setAnimationEndCallback(const EndCallback* callback) override {
        const std::lock_guard<std::mutex> lock(m_lock);
        assignDelegateClone(m_end, callback);
        ++callbacksSet;
    }
    // Any thread: reports the end of an animation played once; false when no callback is set.
    bool fireEnd() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (!m_end) return false;
        m_end->invoke();
        return true;
    }
    bool hasEndCallback() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_end != nullptr;
    }
    // The last play, or "" when none.
    std::string lastPlay() const { return plays.empty() ? std::string() : plays.back(); }

    std::vector<std::string> plays;
    int callbacksSet = 0;

private:
    AvatarVisualRecord m_visual;
    std::vector<std::string> m_ownCalls;
    std::vector<std::string>* m_calls;
    mutable std::mutex m_lock;
    EndCallback* m_end = nullptr;
};

// Builds recording avatars, recording "slot <n> <name>" and the avatars' nametag calls in order.
class RecordingView final : public ContestantAvatarView {
public:
    ContestantAvatar* createAvatarInSlot(std::int32_t slot, const AvatarVisualRecord& visual) override {
        calls.push_back("slot " + std::to_string(slot) + " " + FString(visual.m_name).toUtf8());
        avatars.push_back(std::make_unique<RecordingAvatar>(visual, &calls));
        return avatars.back().get();
    }

    std::vector<std::string> calls;
    std::vector<std::unique_ptr<RecordingAvatar>> avatars;
};

// A show floor whose reads the test sets; the operations are recorded in order as text, and
// onKey, recordAnswer, onPlayerAction and dispatchPhase also run the test's hooks.
class RecordingShow final : public ShowFloor {
public:
    void onKey(std::uint16_t key) override {
        record("key " + std::to_string(key));
        if (onKeyHook) onKeyHook(key);
    }
    void setAnswerChosen(std::int32_t answer) override {
        answerChosen = answer;
        record("answerChosen " + std::to_string(answer));
    }
    void recordAnswer() override {
        record("recordAnswer");
        if (recordAnswerHook) recordAnswerHook();
    }
    bool isAnswerVisible(std::int32_t answer) const override {
        return answer >= 0 && answer < 4 && answerVisible[static_cast<std::size_t>(answer)];
    }
    void onPlayerAction(std::int32_t action) override { record("action " + std::to_string(action)); }
    void onBoardAction(std::int32_t code) override { record("boardAction " + std::to_string(code)); }
    void dispatchPhase() override {
        record("dispatch");
        if (dispatchHook) dispatchHook();
    }
    void playGuestPose(bool blend) override { record(std::string("guestPose") + (blend ? " blend" : "")); }
    bool isPoseShown(Pose pose) const override { return poseShown[static_cast<std::size_t>(pose)]; }
    void setPoseShown(Pose pose) override { poseShown[static_cast<std::size_t>(pose)] = true; }
    bool isBuzzOpen() const override { return buzzOpen; }
    void setAnswersPending() override { record("answersPending"); }
    void setShowPhase(std::int32_t value) override {
        phase = value;
        record("phase " + std::to_string(value));
    }
    std::int32_t firstBuzzer() const override { return firstBuzzerSeat; }
    std::int32_t currentPlayer() const override { return currentPlayerSeat; }
    std::vector<std::int32_t> rightList() const override { return rightSeats; }
    std::vector<std::int32_t> boardQueue() const override { return queue; }
    bool skipFlag() const override { return skip; }
    std::int32_t squareType() const override { return landedType; }
    std::int32_t lastGain() const override { return gain; }
    std::vector<std::int32_t> typeValues() const override { return values; }
    std::vector<std::vector<std::int32_t>> boardSetTypes() const override { return boards; }

    std::vector<std::string> calls;
    std::function<void(std::uint16_t)> onKeyHook;
    std::function<void()> recordAnswerHook;
    std::function<void()> dispatchHook;
    std::int32_t answerChosen = -1;
    std::int32_t phase = -1;  // the last phase written
    bool answerVisible[4] = {true, true, true, true};
    bool poseShown[3] = {false, false, false};
    bool buzzOpen = false;
    std::int32_t firstBuzzerSeat = -1;
    std::int32_t currentPlayerSeat = -1;
    std::vector<std::int32_t> rightSeats;
    std::vector<std::int32_t> queue;
    bool skip = false;
    std::int32_t landedType = 0;
    std::int32_t gain = 0;
    std::vector<std::int32_t> values;
    std::vector<std::vector<std::int32_t>> boards;

private:
    void record(std::string call) { calls.push_back(std::move(call)); }
};

// Keeps posted jobs until the test runs them; any thread may post.
class QueueDispatcher final : public FCallDispatcher {
public:
    ~QueueDispatcher() {
        for (FPostedCall* job : m_jobs) delete job;
    }
    void post(FPostedCall* job) override {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(job);
    }
    std::size_t pending() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_jobs.size();
    }
    // Runs the jobs queued so far, in posting order; the number run.
    std::size_t runAll() {
        std::deque<FPostedCall*> jobs;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            jobs.swap(m_jobs);
        }
        for (FPostedCall* job : jobs) {
            if (job) job->invoke();
            delete job;
        }
        return jobs.size();
    }

private:
    mutable std::mutex m_lock;
    std::deque<FPostedCall*> m_jobs;
};

}  // namespace behaviourtest
