#include "Audio/FAudioGWSample.h"

#include "Audio/FImaAdpcm.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <vector>

namespace {

// Reads codes from a stream, high nibble first, and decodes them frame by frame.
class CodeReader {
public:
    CodeReader(FInStreambuf& stream, const FGWSampleHeader& header) : m_stream(stream), m_header(header) {}

    // Decodes `frames` frames into `out`.
    void decode(std::int16_t* out, std::int32_t frames) {
        const std::int32_t channels = m_header.channels();
        const std::int64_t codes = static_cast<std::int64_t>(frames) * channels;
        const std::int64_t bytesNeeded = (codes - (m_pending >= 0 ? 1 : 0) + 1) / 2;
        m_bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(bytesNeeded, 0)));
        if (!m_bytes.empty()) {
            const auto got =
                m_stream.sgetn(reinterpret_cast<char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
            if (got != static_cast<std::streamsize>(m_bytes.size())) F_RAISE(9, "No more bytes");
        }
        std::size_t next = 0;
        for (std::int32_t f = 0; f < frames; ++f) {
            for (std::int32_t c = 0; c < channels; ++c) {
                int code;
                if (m_pending >= 0) {
                    code = m_pending;
                    m_pending = -1;
                } else {
                    const std::uint8_t byte = m_bytes[next++];
                    code = byte >> 4;
                    m_pending = byte & 15;
                }
                out[c] = m_channels[c].decode(code);
            }
            if (m_header.midSide()) midSideToStereo(out[0], out[1]);
            out += channels;
        }
    }

private:
    FInStreambuf& m_stream;
    const FGWSampleHeader& m_header;
    FImaAdpcm::Channel m_channels[2];
    int m_pending = -1;  // the low nibble of the last byte, not used yet
    std::vector<std::uint8_t> m_bytes;
};

// The code bytes a sample's frames take.
std::int64_t codeBytes(const FGWSampleHeader& header) {
    return (static_cast<std::int64_t>(header.frames()) * header.channels() + 1) / 2;
}

}  // namespace

std::int32_t FGWSampleHeader::durationMs() const {
    if (m_rate == 0) return 0;
    // Below 1000 Hz the rate in whole kilohertz is 0: the exact length instead.
    if (m_rate < 1000) {
        const std::uint64_t divisor = static_cast<std::uint64_t>(channels()) * 2 * m_rate;
        return static_cast<std::int32_t>(static_cast<std::uint64_t>(m_pcmBytes) * 1000 / divisor);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(frames()) / (m_rate / 1000));
}

FGWSampleHeader FAudioGWSampleModule::readHeader(FInStreambuf& stream) {
    FGWSampleHeader header;
    header.m_version = stream.readU32();
    header.m_pcmBytes = stream.readU32();
    header.m_flags = stream.readU32();
    header.m_rate = stream.readU32();
    header.m_loopStart = stream.readU32();
    header.m_loopLength = stream.readU32();
    if (header.m_version != FGWSampleHeader::k_version)
        F_RAISE(9, "version (" << static_cast<unsigned long long>(header.m_version) << ") == " << 4 << ")");
    if (header.m_rate == 0) F_RAISE(9, "rate (0) > 0");
    return header;
}

void FAudioGWSampleModule::decode(FSoundAsset& asset) {
    FInStreambuf* stream = FAsyncResult::wait(asset.sourceStream());
    if (!stream) F_RAISE(15, "Could not find file " << asset.fileName());
    const FGWSampleHeader header = readHeader(*stream);
    asset.m_loop = (header.m_flags & FGWSampleHeader::k_flagLoop) != 0;
    asset.m_secondFlag = (header.m_flags & FGWSampleHeader::k_flagSecond) ? 1 : 0;
    asset.m_loopStart = static_cast<std::int32_t>(header.m_loopStart);
    asset.m_loopLength = static_cast<std::int32_t>(header.m_loopLength);
    asset.m_length = header.durationMs();
    if (asset.m_keepSource) {
        asset.setStreamDecoder(&FAudioGWSampleModule::streamDecode, asset.sourceStream());
        return;
    }
    // The codes must be there before anything is allocated for them.
    if (codeBytes(header) > stream->remaining()) F_RAISE(9, "No more bytes");
    auto decoded =
        FAudioSampleFormat::allocate16(header.channels(), static_cast<float>(header.m_rate), header.frames(), 0);
    CodeReader reader(*stream, header);
    reader.decode(decoded->samples16(), header.frames());
    asset.setDecoded(decoded);
}

void FAudioGWSampleModule::streamDecode(FSoundAsset& asset, FAudioStreamRing& ring) {
    const FSoundSourceReservation source(asset);
    FInStreambuf* stream = source.stream();
    if (!stream) return;

    while (!ring.m_ended) {
        stream->pubseekpos(0);
        const FGWSampleHeader header = readHeader(*stream);
        // As for a whole decode: the codes must be there before a chunk is allocated for them.
        if (codeBytes(header) > stream->remaining()) F_RAISE(9, "No more bytes");
        const std::int32_t chunk = std::max<std::int32_t>(16384, static_cast<std::int32_t>(header.m_rate / 2));
        CodeReader reader(*stream, header);
        std::int32_t remaining = header.frames();
        std::int32_t produced = 0;
        while (remaining > 0) {
            const std::int32_t n = std::min(chunk, remaining);
            if (!ring.waitFree()) return;
            auto buffer =
                FAudioSampleFormat::allocate16(header.channels(), static_cast<float>(header.m_rate), n, produced);
            reader.decode(buffer->samples16(), n);
            ring.push(buffer);
            remaining -= n;
            produced += n;
        }
        if (!asset.m_loop) ring.m_ended = 1;
        // A looping sound with no audio would go round without ever waiting for room.
        else if (produced == 0) F_RAISE(9, "frames (0) > 0");
    }
}
