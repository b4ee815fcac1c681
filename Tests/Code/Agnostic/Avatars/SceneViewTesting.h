// The fixture of the scene views' tests (the menu's avatar preview, the show's stage): the view
// as the widget factory makes it, over its set, the pack's bodies and kits served from memory,
// on a small device. The test thread plays the application thread; frame() plays the drawing
// thread (the queued calls run, the view updates).
#pragma once

#include "Agnostic/Application/WidgetFactory.h"
#include "Agnostic/Model/AnimationKitSlots.h"
#include "Library/Stage/StageTesting.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Stage/PCEngine.h"
#include "Support/DeviceFixture.h"
#include "Support/Engine/SceneTestLoop.h"
#include "Writers/PlaceholderAvatars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sceneviewtest {

template <class View>
class SceneViewTest : public d3d9test::DeviceTest {
protected:
    // Builds the view of widget type `typeHash` at width x height over `setFiles` (its stage or
    // background), with the random service seeded with `seed`.
    void buildView(std::uint32_t typeHash, const std::vector<std::pair<std::string, std::string>>& setFiles, int width,
                   int height, std::uint32_t seed) {
        createDevice(width, height);
        m_stage.create(d3d9test::fakeWindow(), m_device, &m_service);
        for (const auto& [path, bytes] : setFiles) m_memory.files[path] = bytes;
        for (const auto& [path, bytes] : placeholderavatars::bodyFiles()) m_memory.files[path] = bytes;
        const std::vector<std::string> names(animationkit::k_slotNames.begin(), animationkit::k_slotNames.end());
        for (const auto& [path, slots] : placeholderavatars::kitSlots())
            m_memory.files[path] = placeholderavatars::writeKit(slots, names);
        getService<FRandomService>(FEngine::k_slotRandom)->seed(seed);
        PCTimerManager::instance()->start(0);
        m_widget = WidgetFactory::create(typeHash, nullptr);
        m_view = dynamic_cast<View*>(m_widget.get());
        ASSERT_TRUE(m_view);
        m_view->setRect({0, 0, width, height});
        m_view->createRenderObject();
    }
    void TearDown() override {
        m_view = nullptr;
        m_widget.release();
        m_queue.drain();
        m_stage.shutdown();
        DeviceTest::TearDown();
    }

    // One frame `ms` after the last: the queued calls run, the view updates.
    void frame(std::uint32_t ms) {
        m_now += ms;
        PCTimerManager::instance()->tickAt(m_now);
        m_queue.drain();
        FThreadCallQueue::OwnerScope drawing(m_queue);
        m_view->update(static_cast<std::int32_t>(m_now), static_cast<std::int32_t>(ms));
    }
    static void count(int* calls) { ++*calls; }

    FEngine m_engine;
    FRandomModule m_random;
    FThreadCallQueue m_queue;
    TestCallQueueService m_service{m_queue};
    PCEngine m_stage;
    stagetest::MemoryFiles m_memory;
    FSceneObject2DRef m_widget;
    View* m_view = nullptr;
    std::uint32_t m_now = 0;
};

}  // namespace sceneviewtest
