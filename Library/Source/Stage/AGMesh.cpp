/*
 * Reads a mesh record into four index lists and checks them before they are used to look anything
 * up. Load needs only the record and tests it against itself; validate needs the model's geometry
 * as well, so it runs after both are loaded. Device buffers and drawing are left to derived
 * classes.
 */
#include "Stage/AGMesh.h"

#include "Stage/AGMemBuffer.h"
#include "Stage/AGVertexBuffer.h"

#include <algorithm>

namespace {

void readList(AGMemBuffer& buffer, std::uint32_t count, std::vector<std::uint16_t>& out) {
    out.resize(count);
    for (std::uint16_t& v : out) v = buffer.readU16();
}

// The first entry of `list` at or past `limit`, or nothing.
bool outOfRange(const std::vector<std::uint16_t>& list, std::size_t limit, std::uint16_t& bad) {
    // The limit itself is already out of range. An empty list passes with any limit, even 0.
    const auto it = std::find_if(list.begin(), list.end(), [limit](std::uint16_t v) { return v >= limit; });
    if (it == list.end()) return false;
    bad = *it;
    return true;
}

}  // namespace

void AGMesh::Load(AGMemBuffer& buffer) {
    buffer.readU32();
    m_shadingMode = buffer.readU32();
    // Each readCount bounds one list against the bytes left, which keeps the later resize small;
    // the reads in readList catch lists that fit singly but not together.
    m_vertexCount = buffer.readCount(2);
    m_colourCount = buffer.readCount(2);
    m_uvCount = buffer.readCount(2);
    m_indexCount = buffer.readCount(2);
    m_triangleCount = buffer.readU32();
    buffer.readU32();
    readList(buffer, m_vertexCount, m_vertexMap);
    readList(buffer, m_colourCount, m_colourMap);
    readList(buffer, m_uvCount, m_uvMap);
    readList(buffer, m_indexCount, m_indices);
    // Widened before multiplying, since 0x55555556 * 3 would wrap to 2 in 32 bits. Spare indices
    // past the last triangle are accepted.
    if (std::uint64_t{m_triangleCount} * 3 > m_indexCount)
        buffer.raiseFormatError(std::to_string(m_triangleCount) + " triangles over " + std::to_string(m_indexCount) +
                                " indices");
}

void AGMesh::validate(const AGVertexBuffer& geometry, const AGMemBuffer& buffer) const {
    std::uint16_t bad = 0;
    if (outOfRange(m_vertexMap, geometry.m_positions.size(), bad))
        buffer.raiseFormatError("mesh vertex " + std::to_string(bad) + " past " +
                                std::to_string(geometry.m_positions.size()) + " positions");
    if (outOfRange(m_colourMap, geometry.m_colours.size(), bad))
        buffer.raiseFormatError("mesh colour " + std::to_string(bad) + " past " +
                                std::to_string(geometry.m_colours.size()) + " colours");
    if (outOfRange(m_uvMap, geometry.m_uvs.size(), bad))
        buffer.raiseFormatError("mesh UV " + std::to_string(bad) + " past " + std::to_string(geometry.m_uvs.size()) +
                                " texture coordinates");
    // Indices select entries of this mesh's own maps, not of the geometry, so the limit is the
    // mesh's vertex count.
    if (outOfRange(m_indices, m_vertexCount, bad))
        buffer.raiseFormatError("mesh index " + std::to_string(bad) + " past " + std::to_string(m_vertexCount) +
                                " vertices");
}

// The counts keep their loaded values after the lists are emptied.
void AGMesh::freeArrays() {
    m_vertexMap.clear();
    m_colourMap.clear();
    m_uvMap.clear();
    m_indices.clear();
}
