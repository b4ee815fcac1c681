// A headless device with the 3D engine created on it, as the graphics module does.
#pragma once

#include "Support/DeviceFixture.h"
#include "Stage/PCEngine.h"

#include <cmath>

namespace stagetest {

// A left-handed perspective of 60 degrees, near 1, far 100, for a picture of `aspect` (width over
// height), as a camera would set it.
inline D3DMATRIX perspective60(float aspect) {
    const float s = 1.0f / std::tan(30.0f * 0.017453292f);
    D3DMATRIX projection{};
    projection.m[0][0] = s / aspect;
    projection.m[1][1] = s;
    projection.m[2][2] = 100.0f / 99.0f;
    projection.m[2][3] = 1;
    projection.m[3][2] = -100.0f / 99.0f;
    return projection;
}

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
