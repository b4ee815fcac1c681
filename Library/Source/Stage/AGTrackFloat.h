// Scalar keys (4-byte values), blended linearly.
#pragma once

#include "Stage/AGTrack.h"

class AGTrackFloat : public AGTrack {
public:
    void read(AGMemBuffer& buffer);
    // 0 without keys.
    float evaluate(float x);
    std::vector<float> m_values;
};
