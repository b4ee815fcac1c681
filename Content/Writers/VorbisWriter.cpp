/*
 * Encodes interleaved 16-bit samples into a complete Ogg Vorbis file in memory. The three header
 * packets go out first, then the samples pass in portions through analysis, bitrate management and
 * Ogg paging. An empty portion tells the encoder that the sound has ended, and the loop stops at
 * the page that carries the end mark.
 */
#include "VorbisWriter.h"

#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <ctime>

namespace {

void appendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<std::uint8_t> writeVorbis(const std::vector<std::int16_t>& pcm, const VorbisWriterOptions& options) {
    std::vector<std::uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, options.m_channels, options.m_rate, options.m_quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const std::string& text : options.m_comments) vorbis_comment_add(&comment, text.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5EED);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing here closes the header pages, so the sound data starts on a fresh page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);

    // Counts whole frames only: 5 samples in stereo make 2 frames, and the odd sample is left out.
    const std::size_t frames = pcm.size() / static_cast<std::size_t>(options.m_channels);
    std::size_t done = 0;
    bool finished = false;
    while (!finished) {
        // 10000 frames go in as 4096, 4096 and 1808; the next round gets 0 and so signals the end.
        const std::size_t n = std::min<std::size_t>(4096, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            // The encoder wants one float array per channel, scaled so that -32768 becomes -1.0.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (std::size_t f = 0; f < n; ++f)
                for (int c = 0; c < options.m_channels; ++c)
                    buffer[c][f] =
                        pcm[(done + f) * static_cast<std::size_t>(options.m_channels) + static_cast<std::size_t>(c)] /
                        32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        // The encoder looks ahead, so a portion may yield no block yet or several at once.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(out, page);
                    if (ogg_page_eos(&page)) finished = true;
                }
            }
        }
        // Ends the loop even when no page with the end mark came out, after writing what is still
        // queued.
        if (n == 0 && !finished) {
            while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);
            finished = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
