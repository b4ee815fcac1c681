/*
 * Steps between names: a frame between two keys takes the earlier name, and one past the last key
 * takes the first.
 */
#include "Stage/AGTrackCrc.h"

#include "Stage/AGMemBuffer.h"

void AGTrackCrc::read(AGMemBuffer& buffer) {
    readKeys(buffer, 1);
    m_values.resize(m_times.size());
    for (std::string& name : m_values) name = buffer.readString();
}

void AGTrackCrc::evaluate(float x, std::string& out) {
    if (m_times.empty()) {
        out.clear();
        return;
    }
    search(x);
    out = m_values[m_i0];
}
