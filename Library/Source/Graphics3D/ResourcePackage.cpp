/*
 * Reads a package into memory as a whole and hands out cursors bounded to single blocks, so load
 * has to succeed before findBlock can deliver anything.
 */
#include "Graphics3D/ResourcePackage.h"

bool ResourcePackage::load(const std::string& path) {
    m_stream.close();
    return m_stream.open(path.c_str(), 0, nullptr) && m_stream.readAll();
}

std::unique_ptr<ResourceCursor> ResourcePackage::findBlock(std::uint32_t id) {
    const auto it = m_blocks.find(id);
    if (it == m_blocks.end()) return nullptr;
    ResourceCursor& data = m_stream.values();
    const Block& block = it->second;
    // Widening to 64 bits keeps the sum from wrapping: offset 0xFFFFFFF0 plus size 0x20 gives
    // 0x100000010, not 0x10.
    if (std::uint64_t{block.offset} + block.size > data.size())
        data.raiseFormatError("block " + std::to_string(id) + " runs past the data");
    m_stream.seek(block.offset);
    return std::make_unique<ResourceCursor>(data.begin() + block.offset, block.size,
                                            data.name() + " block " + std::to_string(id));
}
