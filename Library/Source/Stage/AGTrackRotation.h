// Rotation keys (16-byte quaternions x, y, z, w).
#pragma once

#include "Stage/AGTrack.h"

class AGTrackRotation : public AGTrack {
public:
    void read(AGMemBuffer& buffer);
    // Spherical blend, along the short way; plain blend when the keys are close.
    void evaluate(float x, AGQuaternion& out);
    std::vector<AGQuaternion> m_values;
};
