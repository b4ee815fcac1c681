/*
 * Turns BGRA pictures into an Ogg file with one Theora stream, collected in memory. The
 * constructor settles the coded size and writes the header pages; addFrame converts a picture into
 * Y, Cb and Cr planes, and encodePending hands these to the encoder and its packets to Ogg pages.
 * A frame waits in the planes until the next one arrives, because the encoder has to be told which
 * frame is the last when its packets are drawn. The final frame is therefore encoded in finish,
 * which is called once, after the last addFrame.
 */
#include "Writers/TheoraWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

int clampByte(int v) { return std::min(std::max(v, 0), 255); }

// Studio-range BT.601 from 8-bit R, G, B.
int lumaOf(int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
// The weights sum to zero, so a grey gives (0 + 128) >> 8 = 0 and lands on the neutral 128; pure
// blue gives (28560 + 128) >> 8 = 112, thus 240.
int cbOf(int r, int g, int b) { return clampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128); }
int crOf(int r, int g, int b) { return clampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128); }

// The page points into buffers that the Ogg stream owns and reuses, so its bytes are copied before
// the next call on that stream.
void appendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

// Forces out pages that are not yet full, which ogg_stream_pageout would hold back; this puts a
// page break at a chosen place.
void flushAll(std::string& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);
}

int bitsFor(int value) {
    int bits = 0;
    while (value > 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

}  // namespace

struct TheoraWriter::State {
    TheoraWriterOptions options;
    th_info info;
    th_enc_ctx* encoder = nullptr;
    ogg_stream_state stream{};
    std::vector<unsigned char> planes[3];
    bool pending = false;
    std::string out;

    // Also runs when the constructor's body throws, since m_state is complete by then; the encoder
    // may still be null.
    ~State() {
        if (encoder) th_encode_free(encoder);
        th_info_clear(&info);
        ogg_stream_clear(&stream);
    }

    // The shifts halve the chroma planes: 420 in both directions, 422 in width alone, 444 in
    // neither.
    int shiftX() const { return options.chroma == 444 ? 0 : 1; }
    int shiftY() const { return options.chroma == 420 ? 1 : 0; }

    // th_ycbcr_buffer is an array type, so the caller's own buffer is filled; it points into the
    // planes without copying them.
    void fill(th_ycbcr_buffer b) {
        for (int p = 0; p < 3; ++p) {
            b[p].width = static_cast<int>(info.frame_width) >> (p == 0 ? 0 : shiftX());
            b[p].height = static_cast<int>(info.frame_height) >> (p == 0 ? 0 : shiftY());
            b[p].stride = b[p].width;
            b[p].data = planes[p].data();
        }
    }

    void encodePending(bool last) {
        if (!pending) return;
        th_ycbcr_buffer b;
        fill(b);
        if (th_encode_ycbcr_in(encoder, b) != 0) throw std::runtime_error("theora: frame refused");
        ogg_packet packet;
        // The flag marks the final packet as the end of the stream, which has to be known before
        // that packet is drawn.
        while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            ogg_page page;
            while (ogg_stream_pageout(&stream, &page) != 0) appendPage(out, page);
        }
        pending = false;
    }
};

TheoraWriter::TheoraWriter(const TheoraWriterOptions& options) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.options = options;
    if (options.width <= 0 || options.height <= 0) throw std::invalid_argument("theora: empty picture");
    th_info_init(&s.info);
    // Theora codes whole 16 x 16 blocks: a height of 600 becomes 615 & ~15 = 608, while pic_height
    // keeps the 600 to show.
    s.info.frame_width = static_cast<ogg_uint32_t>((options.width + 15) & ~15);
    s.info.frame_height = static_cast<ogg_uint32_t>((options.height + 15) & ~15);
    s.info.pic_width = static_cast<ogg_uint32_t>(options.width);
    s.info.pic_height = static_cast<ogg_uint32_t>(options.height);
    s.info.pic_x = 0;
    s.info.pic_y = 0;
    s.info.colorspace = TH_CS_ITU_REC_470BG;
    s.info.pixel_fmt = options.chroma == 444 ? TH_PF_444 : options.chroma == 422 ? TH_PF_422 : TH_PF_420;
    s.info.target_bitrate = 0;
    s.info.quality = options.quality;
    // The key frame distance is stated as a power of two: an interval of 64 gives bitsFor(63) = 6,
    // and 45 gives bitsFor(44) = 6 as well, so up to 64 frames.
    s.info.keyframe_granule_shift = bitsFor(std::max(options.keyFrameInterval, 1) - 1);
    s.info.fps_numerator = static_cast<ogg_uint32_t>(options.fpsNumerator);
    s.info.fps_denominator = static_cast<ogg_uint32_t>(options.fpsDenominator);
    s.info.aspect_numerator = 1;
    s.info.aspect_denominator = 1;
    s.encoder = th_encode_alloc(&s.info);
    if (!s.encoder) throw std::runtime_error("theora: encoder refused the settings");
    // The serial number tells the streams of one file apart, so it must differ from the Vorbis
    // stream's.
    ogg_stream_init(&s.stream, 0x7E01);
    s.planes[0].assign(static_cast<std::size_t>(s.info.frame_width) * s.info.frame_height, 16);
    for (int p = 1; p < 3; ++p)
        s.planes[p].assign(
            static_cast<std::size_t>(s.info.frame_width >> s.shiftX()) * (s.info.frame_height >> s.shiftY()), 128);

    // A Vorbis stream's three header packets come first, as in a file with a sound track; the
    // stream ends at once (no samples).
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state vorbis{};
    if (options.leadingVorbisStream) {
        vorbis_info_init(&vi);
        if (vorbis_encode_init_vbr(&vi, 1, 22050, 0.1f) != 0) throw std::runtime_error("vorbis: settings refused");
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_init(&vorbis, 0x7E02);
        ogg_packet identification, comment, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &identification, &comment, &codebooks);
        ogg_stream_packetin(&vorbis, &identification);
        flushAll(s.out, vorbis);
        // Queued but not flushed: Ogg wants the first page of every stream ahead of all other
        // pages, so these wait until Theora's identification page is out.
        ogg_stream_packetin(&vorbis, &comment);
        ogg_stream_packetin(&vorbis, &codebooks);
    }

    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(s.encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&s.stream, &packet);
        if (first) flushAll(s.out, s.stream);  // the identification header has a page of its own
        first = false;
    }
    th_comment_clear(&comment);
    if (options.leadingVorbisStream) {
        flushAll(s.out, vorbis);
        vorbis_analysis_wrote(&vd, 0);
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet audio;
            while (vorbis_bitrate_flushpacket(&vd, &audio)) ogg_stream_packetin(&vorbis, &audio);
        }
        flushAll(s.out, vorbis);
        ogg_stream_clear(&vorbis);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    // The video data starts on a page of its own.
    flushAll(s.out, s.stream);
}

TheoraWriter::~TheoraWriter() = default;

void TheoraWriter::addFrame(const std::uint8_t* bgra, int stride) {
    State& s = *m_state;
    // The previous frame must be encoded before the loops below overwrite its planes.
    s.encodePending(false);
    const int w = s.options.width, h = s.options.height;
    const int frameWidth = static_cast<int>(s.info.frame_width), frameHeight = static_cast<int>(s.info.frame_height);
    // Pixels beyond the picture repeat its edge.
    auto pixel = [&](int x, int y) {
        const std::uint8_t* p =
            bgra + static_cast<std::ptrdiff_t>(std::min(y, h - 1)) * stride + std::min(x, w - 1) * 4;
        return p;
    };
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x) {
            const std::uint8_t* p = pixel(x, y);
            s.planes[0][static_cast<std::size_t>(y) * frameWidth + x] =
                static_cast<unsigned char>(lumaOf(p[2], p[1], p[0]));
        }
    const int sx = s.shiftX(), sy = s.shiftY();
    const int chromaWidth = frameWidth >> sx, chromaHeight = frameHeight >> sy;
    for (int cy = 0; cy < chromaHeight; ++cy)
        for (int cx = 0; cx < chromaWidth; ++cx) {
            // Averages the pixels one chroma sample covers: four for 420, two for 422, one for
            // 444.
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = 0; dy <= sy; ++dy)
                for (int dx = 0; dx <= sx; ++dx) {
                    const std::uint8_t* p = pixel((cx << sx) + dx, (cy << sy) + dy);
                    b += p[0];
                    g += p[1];
                    r += p[2];
                    ++n;
                }
            const std::size_t at = static_cast<std::size_t>(cy) * chromaWidth + cx;
            s.planes[1][at] = static_cast<unsigned char>(cbOf(r / n, g / n, b / n));
            s.planes[2][at] = static_cast<unsigned char>(crOf(r / n, g / n, b / n));
        }
    s.pending = true;
}

std::string TheoraWriter::finish() {
    State& s = *m_state;
    s.encodePending(true);
    flushAll(s.out, s.stream);
    return std::move(s.out);
}
