// A headless device with the 3D engine created on it, as the graphics module does.
#pragma once

#include "Support/DeviceFixture.h"
#include "Stage/PCEngine.h"

namespace stagetest {

class StageDeviceTest : public d3d9test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        m_engine.create(d3d9test::fakeWindow(), m_device, nullptr);
    }
    void TearDown() override {
        m_engine.shutdown();
        DeviceTest::TearDown();
    }

    PCEngine m_engine;
};

}  // namespace stagetest
