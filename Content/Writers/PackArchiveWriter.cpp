/*
 * Gathers named byte blocks in memory and writes them out as one deflated ZIP through libzip. The
 * archive is built under a temporary name and renamed to its final path only after it has closed
 * successfully, so a failed write leaves an existing file at that path untouched.
 */
#include "PackArchiveWriter.h"

#include <zip.h>

#include <stdexcept>
#include <system_error>

namespace content {
namespace {

// 2001-01-01 00:00 in MS-DOS form: every entry carries the same stamp, so equal inputs give
// equal archives.
constexpr std::uint16_t k_dosDate = ((2001 - 1980) << 9) | (1 << 5) | 1;
constexpr std::uint16_t k_dosTime = 0;

// Reads the message out of the archive handle, so it has to run before the handle is discarded.
std::runtime_error zipError(const std::string& what, zip_t* archive) {
    return std::runtime_error("pack archive: " + what + ": " + (archive ? zip_strerror(archive) : "cannot open"));
}

}  // namespace

void PackArchiveWriter::add(const std::string& name, std::vector<std::uint8_t> bytes) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        throw std::invalid_argument("pack archive: bad entry name \"" + name + "\"");
    // Adding a name again replaces the earlier bytes.
    m_entries[name] = std::move(bytes);
}

void PackArchiveWriter::add(const std::string& name, const std::string& text) {
    add(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void PackArchiveWriter::write(const std::filesystem::path& path) const {
    std::filesystem::path temporary = path;
    // A sibling of the target, so the final rename stays within one directory.
    temporary += ".partial";
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);

    int error = 0;
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw zipError("open " + temporary.string(), nullptr);
    try {
        for (const auto& [name, bytes] : m_entries) {
            // The 0 leaves the buffer owned by m_entries; libzip reads it as late as zip_close, so
            // the entries must stay unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
            if (!source) throw zipError("source for " + name, archive);
            const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                // libzip takes over the source only when the add succeeds, so here it must be
                // freed by hand.
                zip_source_free(source);
                throw zipError("add " + name, archive);
            }
            const auto i = static_cast<zip_uint64_t>(index);
            // The upper 16 bits of the attributes hold the Unix mode: a regular file with
            // permissions 644.
            if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 6) < 0 ||
                zip_file_set_dostime(archive, i, k_dosTime, k_dosDate, 0) < 0 ||
                zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) < 0)
                throw zipError("attributes of " + name, archive);
        }
        // The data is compressed and written here. A failed close leaves the handle open, which is
        // why the handler below can still discard it.
        if (zip_close(archive) < 0) throw zipError("close " + temporary.string(), archive);
    } catch (...) {
        zip_discard(archive);
        std::filesystem::remove(temporary, ignored);
        throw;
    }
    std::filesystem::rename(temporary, path);
}

}  // namespace content
