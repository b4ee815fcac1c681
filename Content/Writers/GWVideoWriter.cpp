/*
 * Builds a video file in memory. addImageFrame() and addRawFrame() collect finished frame bytes,
 * and finish() puts the header, any sequences, the key-frame table and the frames together in that
 * order. finish() changes nothing in the writer, so more frames can be added and it can be called
 * again.
 */
#include "Writers/GWVideoWriter.h"

std::string gwBigEndian32(std::uint32_t value) {
    std::string out(4, '\0');
    // The shifts run 24, 16, 8, 0, so 0x01020304 becomes the bytes 01 02 03 04.
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    return out;
}

namespace {

// Only the low 32 bits are kept, so negative values come out in two's complement: -1 is four FF
// bytes.
std::string i32(std::int64_t value) { return gwBigEndian32(static_cast<std::uint32_t>(value)); }

}  // namespace

void GWVideoWriter::addImageFrame(ImageKind kind, const std::string& image, const GWVideoPlacement& placement,
                                  bool partial, bool keyFrame) {
    std::string bytes;
    bytes += static_cast<char>(0x10 | kind | (partial ? 0x08 : 0));
    bytes += image;
    bytes += i32(placement.x) + i32(placement.y) + i32(placement.width) + i32(placement.height);
    m_frames.push_back({std::move(bytes), keyFrame});
}

void GWVideoWriter::addRawFrame(std::uint8_t type, const std::string& payload, bool keyFrame) {
    m_frames.push_back({static_cast<char>(type) + payload, keyFrame});
}

std::string GWVideoWriter::finish() const {
    std::string header = i32(m_version);
    // An override of zero or more replaces only the number written; the table and frames below
    // still follow the real list.
    header += i32(m_frameCountOverride >= 0 ? m_frameCountOverride : static_cast<std::int64_t>(m_frames.size()));
    header += i32(m_framesPerSecond);
    // Without sequences, a single zero stands for the whole section.
    if (m_sequences.empty()) {
        header += i32(0);
    } else {
        header += i32(1) + i32(0) + i32(0) + i32(static_cast<std::int64_t>(m_sequences.size()));
        for (const GWVideoSequence& sequence : m_sequences) {
            header += i32(static_cast<std::int64_t>(sequence.name.size())) + sequence.name;
            header += i32(sequence.loop ? 1 : 0) + i32(static_cast<std::int64_t>(sequence.items.size()));
            for (const GWVideoItem& item : sequence.items) {
                header += i32(item.keyFrameIndex) + i32(item.kind);
                header += static_cast<char>(item.newGroup ? 1 : 0);
                for (const std::int32_t v : item.values) header += i32(v);
            }
        }
    }
    std::size_t keyFrames = 0;
    for (const Frame& frame : m_frames) keyFrames += frame.keyFrame ? 1 : 0;
    header += i32(m_keyFrameCountOverride >= 0 ? m_keyFrameCountOverride : static_cast<std::int64_t>(keyFrames));
    // Offsets count from the start of the file, so the table's own size, 8 bytes per key frame, is
    // added first. With no sequences the header is 20 bytes, and two key frames put the first
    // frame at 36.
    std::size_t offset = header.size() + keyFrames * 8;
    std::string table;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i].keyFrame) table += i32(static_cast<std::int64_t>(i)) + i32(static_cast<std::int64_t>(offset));
        // Frames that are not key frames get no entry but still move the offset on.
        offset += m_frames[i].bytes.size();
    }
    std::string out = header + table;
    for (const Frame& frame : m_frames) out += frame.bytes;
    return out;
}
