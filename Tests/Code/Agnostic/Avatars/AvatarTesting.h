// The avatars' tests: the 3D engine with a call queue that the test drains, random numbers, and
// the placeholder bodies, base avatars, animations and kits served from memory.
#pragma once

#include "Support/Engine/SceneTestLoop.h"
#include "Library/Stage/StageTesting.h"
#include "Agnostic/Model/AnimationKitSlots.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Stage/AGAvatar.h"
#include "Stage/PCEngine.h"
#include "Writers/PlaceholderAvatars.h"

#include <gtest/gtest.h>

namespace avatartest {

inline std::vector<std::string> slotNames() {
    return {animationkit::k_slotNames.begin(), animationkit::k_slotNames.end()};
}

class AvatarTest : public testing::Test {
protected:
    AvatarTest() {
        m_stage.create(nullptr, nullptr, &m_service);
        for (const auto& [path, bytes] : placeholderavatars::bodyFiles()) m_memory.files[path] = bytes;
        for (const auto& [path, slots] : placeholderavatars::kitSlots())
            m_memory.files[path] = placeholderavatars::writeKit(slots, slotNames());
        getService<FRandomService>(FEngine::k_slotRandom)->seed(7);
        PCTimerManager::instance()->start(0);
    }
    ~AvatarTest() override {
        // What the test's objects queued as they went (an avatar's parts, a view's scene) runs
        // before the stage goes; a record may queue more.
        for (int round = 0; round < 8 && m_queue.hasPendingCalls(); ++round) m_queue.drain();
        m_stage.shutdown();
    }

    // One drawing-thread frame of `ms`: queued calls run, then the avatar's update.
    void frame(AGAvatar& avatar, std::uint32_t ms) {
        m_now += ms;
        PCTimerManager::instance()->tickAt(m_now);
        m_queue.drain();
        FThreadCallQueue::OwnerScope drawing(m_queue);
        avatar.update();
    }

    FEngine m_engine;
    FRandomModule m_random;
    FThreadCallQueue m_queue;
    TestCallQueueService m_service{m_queue};
    PCEngine m_stage;
    stagetest::MemoryFiles m_memory;
    std::uint32_t m_now = 0;
};

}  // namespace avatartest
