// ResourcePackage: preloaded data holding resource blocks by id (a block is a record in its
// package form). A block that runs past the data raises the format error naming the package.
#pragma once

#include "Graphics3D/FileStream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class ResourcePackage {
public:
    struct Block {
        std::uint32_t size = 0;
        std::uint32_t offset = 0;
    };

    // Reads the whole file at `path` (synchronously); false when it cannot.
    bool load(const std::string& path);
    void addBlock(std::uint32_t id, std::uint32_t offset, std::uint32_t size) { m_blocks[id] = {size, offset}; }

    // The block with that id as a reader of its bytes (the stream's cursor is moved to its start),
    // or null (the stream left where it was).
    std::unique_ptr<ResourceCursor> findBlock(std::uint32_t id);

    FileStream m_stream;
    std::map<std::uint32_t, Block> m_blocks;
};
