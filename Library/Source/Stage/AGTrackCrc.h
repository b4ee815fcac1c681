// Resource names at frames ("Crc" track, zero-terminated names): no blending, the name of
// key i0.
#pragma once

#include "Stage/AGTrack.h"

#include <string>

class AGTrackCrc : public AGTrack {
public:
    void read(AGMemBuffer& buffer);
    // The empty name without keys.
    virtual void evaluate(float x, std::string& out);
    std::vector<std::string> m_values;
};
