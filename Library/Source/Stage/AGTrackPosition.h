// Position keys (12-byte values), blended linearly.
#pragma once

#include "Stage/AGTrack.h"

class AGTrackPosition : public AGTrack {
public:
    void read(AGMemBuffer& buffer);
    // Writes the value at frame x; without keys the output is left alone.
    void evaluate(float x, AGVector3& out);
    std::vector<AGVector3> m_values;
};
