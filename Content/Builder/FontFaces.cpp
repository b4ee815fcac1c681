/*
 * Opens the two typefaces on one FreeType library and closes them again, throwing if any step
 * fails.
 */
#include "FontFaces.h"

#include <stdexcept>

namespace content {
namespace {

FT_Face openFace(FT_Library library, const std::filesystem::path& file) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0)
        throw std::runtime_error("content builder: cannot open the font " + file.string() +
                                 " (scripts/setup installs fonts-dejavu-core)");
    return face;
}

}  // namespace

FontFaces::FontFaces(const std::filesystem::path& directory) {
    if (FT_Init_FreeType(&m_library) != 0) throw std::runtime_error("content builder: FreeType did not start");
    // A constructor that throws gets no destructor call, so what is already open is released here.
    // The bold face opens last and needs no release.
    try {
        m_regular = openFace(m_library, directory / "DejaVuSans.ttf");
        m_bold = openFace(m_library, directory / "DejaVuSans-Bold.ttf");
    } catch (...) {
        if (m_regular) FT_Done_Face(m_regular);
        FT_Done_FreeType(m_library);
        throw;
    }
}

FontFaces::~FontFaces() {
    // Faces go before the library that owns them; FT_Done_FreeType would destroy them too.
    FT_Done_Face(m_bold);
    FT_Done_Face(m_regular);
    FT_Done_FreeType(m_library);
}

}  // namespace content
