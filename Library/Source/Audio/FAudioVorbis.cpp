#include "Audio/FAudioVorbis.h"

#include "Utilities/FDebug.h"
#include "Utilities/FOggSyncFeed.h"

#include <vorbis/codec.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The libogg and libvorbis states of one read through a stream.
class VorbisReader {
public:
    explicit VorbisReader(FInStreambuf& stream) {
        m_cursor.stream = &stream;
        m_cursor.lock = &m_lock;
        ogg_sync_init(&m_sync);
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
    }
    ~VorbisReader() {
        if (m_dspReady) {
            vorbis_block_clear(&m_block);
            vorbis_dsp_clear(&m_dsp);
        }
        if (m_streamReady) ogg_stream_clear(&m_stream);
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
        ogg_sync_clear(&m_sync);
    }
    VorbisReader(const VorbisReader&) = delete;
    VorbisReader& operator=(const VorbisReader&) = delete;

    // Reads the three header packets of the first Vorbis stream.
    void readHeaders() {
        ogg_page page;
        for (;;) {
            if (!nextPage(page)) F_RAISE(9, "Header read: stream done");
            if (!ogg_page_bos(&page)) break;
            ogg_stream_state candidate;
            ogg_stream_init(&candidate, ogg_page_serialno(&page));
            ogg_stream_pagein(&candidate, &page);
            ogg_packet packet;
            if (!m_streamReady && ogg_stream_packetout(&candidate, &packet) == 1 &&
                vorbis_synthesis_headerin(&m_info, &m_comment, &packet) >= 0) {
                m_stream = candidate;
                m_streamReady = true;
            } else {
                ogg_stream_clear(&candidate);
            }
        }
        if (!m_streamReady) F_RAISE(9, "Does not have Vorbis initialized");
        ogg_stream_pagein(&m_stream, &page);
        for (int headers = 1; headers < 3;) {
            ogg_packet packet;
            const int result = ogg_stream_packetout(&m_stream, &packet);
            if (result < 0) F_RAISE(9, "Error parsing Vorbis stream headers. Corrupt stream?");
            if (result == 0) {
                if (!nextPage(page)) F_RAISE(9, "Header read: stream done");
                ogg_stream_pagein(&m_stream, &page);
                continue;
            }
            if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) < 0) F_RAISE(9, "Could not get Vorbis headers");
            ++headers;
        }
        vorbis_synthesis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        m_dspReady = true;
    }

    // Decodes until at least `samples` samples (all channels) were added to `out`, or the stream
    // ends; false when it has ended and nothing more will come.
    bool decodeInto(std::vector<std::int16_t>& out, std::size_t samples) {
        const int channels = m_info.channels;
        for (;;) {
            float** pcm = nullptr;
            int frames;
            while ((frames = vorbis_synthesis_pcmout(&m_dsp, &pcm)) > 0) {
                for (int f = 0; f < frames; ++f)
                    for (int c = 0; c < channels; ++c) out.push_back(FAudioVorbisModule::toSample(pcm[c][f]));
                vorbis_synthesis_read(&m_dsp, frames);
                if (out.size() >= samples) return true;
            }
            ogg_packet packet;
            const int result = ogg_stream_packetout(&m_stream, &packet);
            if (result > 0) {
                if (vorbis_synthesis(&m_block, &packet) == 0) vorbis_synthesis_blockin(&m_dsp, &m_block);
                continue;
            }
            if (result < 0) continue;  // a hole in the data: go on with the next packet
            ogg_page page;
            if (!nextPage(page)) return false;
            ogg_stream_pagein(&m_stream, &page);
        }
    }

    const vorbis_info& info() const { return m_info; }
    const vorbis_comment& comment() const { return m_comment; }

private:
    bool nextPage(ogg_page& page) {
        while (ogg_sync_pageout(&m_sync, &page) != 1) {
            if (oggSyncFeed(m_sync, m_cursor) == 0) {
                if (m_cursor.position < m_cursor.stream->dataSize()) F_RAISE(9, "Ogg: Could not read more bytes");
                return false;
            }
        }
        return true;
    }

    FMutexWindows m_lock;
    FOggReadCursor m_cursor;
    ogg_sync_state m_sync;
    ogg_stream_state m_stream{};
    bool m_streamReady = false;
    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    bool m_dspReady = false;
};

// The decimal value after a key: leading digits with an optional sign, at most 9 characters.
std::int32_t valueOf(std::string_view text) {
    const std::string value(text.substr(0, 9));
    return static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10));
}

// Loop points and length from the comments.
void readComments(const vorbis_comment& comment, FSoundAsset& asset) {
    asset.m_loop = false;
    asset.m_secondFlag = 0;
    asset.m_loopStart = 0;
    asset.m_loopLength = 0;
    bool hasStart = false, hasLength = false;
    struct Key {
        std::string_view name;
        std::size_t longest;
    };
    static constexpr Key k_loopStart{"loopstart=", 19}, k_loopLength{"looplength=", 20}, k_length{"length=", 16};
    for (int i = 0; i < comment.comments; ++i) {
        const std::string_view text(comment.user_comments[i], static_cast<std::size_t>(comment.comment_lengths[i]));
        for (const Key* key : {&k_loopStart, &k_loopLength, &k_length}) {
            if (text.substr(0, key->name.size()) != key->name) continue;
            if (text.size() > key->longest) F_RAISE(9, "Invalid comment length");
            const std::int32_t value = valueOf(text.substr(key->name.size()));
            if (key == &k_loopStart) {
                asset.m_loopStart = value;
                hasStart = true;
            } else if (key == &k_loopLength) {
                asset.m_loopLength = value;
                hasLength = true;
            } else {
                asset.m_length = value;
            }
        }
    }
    if (hasStart != hasLength) F_RAISE(9, "Corrupted tags");
    asset.m_loop = hasStart && hasLength;
}

FSharedPtr<FAudioSampleFormat> bufferOf(const std::vector<std::int16_t>& samples, const vorbis_info& info,
                                        std::int32_t firstFrame) {
    const std::int32_t channels = info.channels == 1 ? 1 : 2;
    auto buffer = FAudioSampleFormat::allocate16(channels, static_cast<float>(info.rate),
                                                 static_cast<std::int32_t>(samples.size()) / channels, firstFrame);
    // A stream of headers alone has no samples, and then no data to copy from.
    if (!samples.empty()) std::memcpy(buffer->samples16(), samples.data(), static_cast<std::size_t>(buffer->bytes()));
    return buffer;
}

// The length the stream declares: the granule position of its last page that has one, read from
// the stream's tail; -1 when no page there has one.
std::int64_t declaredFrames(FInStreambuf& stream) {
    constexpr std::int64_t k_tail = 65536;
    FMutexWindows lock;
    FOggReadCursor cursor{&stream, &lock, std::max<std::int64_t>(0, stream.dataSize() - k_tail)};
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::int64_t declared = -1;
    for (;;) {
        ogg_page page;
        const long result = ogg_sync_pageseek(&sync, &page);
        if (result > 0) {
            if (ogg_page_granulepos(&page) >= 0) declared = ogg_page_granulepos(&page);
        } else if (result == 0 && oggSyncFeed(sync, cursor) == 0) {
            break;
        }
    }
    ogg_sync_clear(&sync);
    return declared;
}

void checkChannels(const vorbis_info& info) {
    if (info.channels < 1 || info.channels > 2) F_RAISE(9, "channels (" << info.channels << ") <= 2");
    if (info.rate <= 0) F_RAISE(9, "rate (" << info.rate << ") > 0");
}

constexpr std::size_t k_mostSamplesPerChunk = 2 * 96000;

}  // namespace

std::int16_t FAudioVorbisModule::toSample(float value) {
    return static_cast<std::int16_t>(std::clamp(value * 32767.0f, -32768.0f, 32767.0f));
}

void FAudioVorbisModule::decode(FSoundAsset& asset) {
    FInStreambuf* stream = FAsyncResult::wait(asset.sourceStream());
    if (!stream) F_RAISE(15, "Could not find file " << asset.fileName());
    VorbisReader reader(*stream);
    reader.readHeaders();
    checkChannels(reader.info());
    readComments(reader.comment(), asset);
    // Sounds longer than the decode cap are streamed, as those that keep their source are; the
    // others decode no further than the length they declare (the cap when they declare none). A
    // whole decode thus never holds more than the cap in memory, whatever a file holds or claims.
    const std::int64_t declared = declaredFrames(*stream);
    if (asset.m_keepSource || declared > k_longestDecoded) {
        asset.setStreamDecoder(&FAudioVorbisModule::streamDecode, asset.sourceStream());
        return;
    }
    const std::int64_t longest = declared >= 0 ? declared : k_longestDecoded;
    const auto channels = static_cast<std::size_t>(reader.info().channels);
    const std::size_t most = static_cast<std::size_t>(longest) * channels;
    std::vector<std::int16_t> samples;
    while (reader.decodeInto(samples, std::min(samples.size() + 65536, most + 1))) {
        if (samples.size() > most) break;
    }
    if (samples.size() > most)
        F_RAISE(9, "frames (" << samples.size() / channels << ") <= declared (" << longest << ")");
    asset.setDecoded(bufferOf(samples, reader.info(), 0));
}

void FAudioVorbisModule::streamDecode(FSoundAsset& asset, FAudioStreamRing& ring) {
    const FSoundSourceReservation source(asset);
    FInStreambuf* stream = source.stream();
    if (!stream) return;

    while (!ring.m_ended) {
        stream->pubseekpos(0);
        VorbisReader reader(*stream);
        reader.readHeaders();
        checkChannels(reader.info());
        // About a second of samples, but no more than a second of stereo at 96 kHz whatever rate
        // the header claims: the rate is the file's word, the chunk's memory is ours.
        const auto perChunk = std::min(static_cast<std::size_t>(reader.info().rate), k_mostSamplesPerChunk);
        std::int32_t produced = 0;
        bool more = true;
        while (more) {
            // Decoded before room is taken: a stream whose end comes right after a full chunk
            // gives nothing more, and takes no slot for it.
            std::vector<std::int16_t> samples;
            more = reader.decodeInto(samples, perChunk);
            if (samples.empty()) break;
            if (!ring.waitFree()) return;
            auto chunk = bufferOf(samples, reader.info(), produced);
            produced += chunk->m_capacity;
            ring.push(chunk);
        }
        if (!asset.m_loop) ring.m_ended = 1;
        // A looping sound with no audio would go round without ever waiting for room.
        else if (produced == 0) F_RAISE(9, "frames (0) > 0");
    }
}
