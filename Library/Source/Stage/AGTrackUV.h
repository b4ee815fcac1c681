// Texture-coordinate animation keys (20-byte values).
#pragma once

#include "Stage/AGTrack.h"

// One key: two pairs and an angle in radians.
struct AGUVKey {
    float a = 0, b = 0, c = 0, d = 0, angle = 0;
};
// The evaluated UV parameter set.
struct AGUVParameters {
    float centreX = 0.5f, centreY = 0.5f;
    float angle = 0;
    float a = 0, b = 0;
    float c = 0, d = 0;
};

class AGTrackUV : public AGTrack {
public:
    // A track that already holds keys skips the data (a texture shared by a second material).
    void read(AGMemBuffer& buffer);
    AGUVParameters evaluate(float x);
    std::vector<AGUVKey> m_values;
};
