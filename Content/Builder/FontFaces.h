// The typefaces the pack is drawn with, opened once with FreeType from the Debian font
// package's files; the art (through Cairo) and the glyph atlases share them.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

namespace content {

class FontFaces {
public:
    // Opens DejaVu Sans and DejaVu Sans Bold from `directory`; throws std::runtime_error naming
    // the file that is missing.
    explicit FontFaces(const std::filesystem::path& directory);
    ~FontFaces();
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    FT_Library library() const { return m_library; }
    FT_Face regular() const { return m_regular; }
    FT_Face bold() const { return m_bold; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_regular = nullptr;
    FT_Face m_bold = nullptr;
};

}  // namespace content
