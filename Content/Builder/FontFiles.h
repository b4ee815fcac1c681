// Turns a rasterised glyph atlas into the bytes of a font file.
#pragma once

#include "GlyphAtlas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

std::vector<std::uint8_t> fontFileBytes(const GlyphAtlas& atlas, const std::string& name);

}  // namespace content
