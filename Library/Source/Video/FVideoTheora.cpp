#include "Video/FVideoTheora.h"

#include "Images/FYCbCr.h"
#include "Utilities/FDebug.h"
#include "Utilities/FOggSyncFeed.h"

#include <theora/theoradec.h>

#include <cstring>

// What open reads once: the Theora stream's headers and where its data pages begin.
struct FVideoTheora::HeaderState {
    HeaderState() {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~HeaderState() {
        if (streamReady) ogg_stream_clear(&stream);
        if (setup) th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        ogg_sync_clear(&sync);
    }
    HeaderState(const HeaderState&) = delete;
    HeaderState& operator=(const HeaderState&) = delete;

    FOggReadCursor cursor;
    ogg_sync_state sync;
    ogg_page page{};
    ogg_stream_state stream{};
    bool streamReady = false;
    ogg_packet packet{};
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    std::int64_t dataStart = 0;
    FYCbCrConversion conversion = nullptr;
    int chromaShiftX = 0;
    int chromaShiftY = 0;
};

// One consumer's decoder and reading position.
class FVideoTheora::PlayState : public FVideoPlayState {
public:
    PlayState(const HeaderState& header, const FOggReadCursor& cursor) : m_cursor(cursor) {
        ogg_sync_init(&m_sync);
        ogg_stream_init(&m_stream, header.stream.serialno);
        m_decoder = th_decode_alloc(&header.info, header.setup);
        if (!m_decoder) {
            clear();
            F_RAISE(9, "Could not create the Theora decoder");
        }
    }
    ~PlayState() override { clear(); }
    PlayState(const PlayState&) = delete;
    PlayState& operator=(const PlayState&) = delete;

    // Back to the first data page.
    void restart(std::int64_t dataStart, int serial) {
        m_cursor.position = dataStart;
        ogg_sync_reset(&m_sync);
        ogg_stream_reset_serialno(&m_stream, serial);
        m_granule = -1;
    }

    // The next packet of the Theora stream; false at the end of the stream.
    bool nextPacket() {
        for (;;) {
            const int packet = ogg_stream_packetout(&m_stream, &m_packet);
            if (packet > 0) return true;
            if (packet < 0) continue;  // a gap in the stream: take what follows it
            if (oggSyncFeed(m_sync, m_cursor) == 0) return false;
            int got;
            while ((got = ogg_sync_pageout(&m_sync, &m_page)) != 0) {
                // A page of another stream is refused here; -1: bytes skipped to the next page.
                if (got > 0) ogg_stream_pagein(&m_stream, &m_page);
            }
        }
    }

    // Decodes the packet taken last; false when the decoder refuses it.
    bool decode() {
        ogg_int64_t granule = -1;
        const int result = th_decode_packetin(m_decoder, &m_packet, &granule);
        if (result < 0) return false;
        m_granule = granule;
        return true;
    }

    bool picture(th_ycbcr_buffer planes) { return th_decode_ycbcr_out(m_decoder, planes) == 0; }

private:
    void clear() {
        if (m_decoder) th_decode_free(m_decoder);
        m_decoder = nullptr;
        ogg_stream_clear(&m_stream);
        ogg_sync_clear(&m_sync);
    }

    FOggReadCursor m_cursor;
    ogg_sync_state m_sync;
    ogg_page m_page{};
    ogg_stream_state m_stream{};
    ogg_packet m_packet{};
    th_dec_ctx* m_decoder = nullptr;
    ogg_int64_t m_granule = -1;
};

FVideoTheora::FVideoTheora(FVideoAsset& asset) : m_asset(asset) {}

FVideoTheora::~FVideoTheora() = default;

void FVideoTheora::close() { m_header.reset(); }

void FVideoTheora::open() {
    m_stream = m_asset.sourceStream();
    FInStreambuf* stream = FAsyncResult::wait(m_stream);
    if (!stream) F_RAISE(15, "Could not find file " << m_asset.fileName());
    m_header.reset();
    auto header = std::make_unique<HeaderState>();
    HeaderState& h = *header;
    h.cursor = {stream, &m_asset.assetLock(), 0};

    // The beginning-of-stream pages come first; the Theora stream is the one whose first packet
    // the header decoder accepts. Reading stops at the first other page, which already belongs
    // to the headers that follow.
    int headers = 0;
    bool dataBegun = false;
    while (!dataBegun) {
        if (oggSyncFeed(h.sync, h.cursor) == 0) F_RAISE(9, "Header read: stream done");
        int got;
        while (!dataBegun && (got = ogg_sync_pageout(&h.sync, &h.page)) != 0) {
            if (got < 0) continue;  // bytes skipped to the next page
            if (!ogg_page_bos(&h.page)) {
                dataBegun = true;
                if (!h.streamReady) F_RAISE(9, "Does not have Theora initialized");
                ogg_stream_pagein(&h.stream, &h.page);
                continue;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&h.page));
            ogg_stream_pagein(&test, &h.page);
            ogg_packet first;
            if (!h.streamReady && ogg_stream_packetout(&test, &first) > 0 &&
                th_decode_headerin(&h.info, &h.comment, &h.setup, &first) > 0) {
                h.stream = test;
                h.streamReady = true;
                headers = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }

    // The two remaining header packets (comment and setup).
    while (headers < 3) {
        const int got = ogg_stream_packetout(&h.stream, &h.packet);
        if (got < 0) F_RAISE(9, "Error parsing Theora stream headers. Corrupt stream?");
        if (got > 0) {
            if (th_decode_headerin(&h.info, &h.comment, &h.setup, &h.packet) <= 0)
                F_RAISE(9, "Could not get Theora headers");
            ++headers;
            continue;
        }
        const int page = ogg_sync_pageout(&h.sync, &h.page);
        if (page > 0) ogg_stream_pagein(&h.stream, &h.page);
        else if (page == 0 && oggSyncFeed(h.sync, h.cursor) == 0)
            F_RAISE(9, "Header read:  Cannot read 2 additional Vorbis headers");
    }
    // The Theora headers end their last page, so the video data starts right after it (pages are
    // taken one at a time above: a start past pages already fed would skip them on a restart).
    h.dataStart = oggUnconsumedPosition(h.sync, h.cursor);

    // The converter fits the chroma layout in both directions; 4:2:2 has none.
    switch (h.info.pixel_fmt) {
        case TH_PF_420:
            h.chromaShiftX = h.chromaShiftY = 1;
            break;
        case TH_PF_444:
            h.chromaShiftX = h.chromaShiftY = 0;
            break;
        default:
            F_RAISE(9, "Unsupported Theora pixel format (" << static_cast<int>(h.info.pixel_fmt)
                                                           << "): only 4:2:0 and 4:4:4 play");
    }
    h.conversion = studioConversionFor(1 << h.chromaShiftX, 1 << h.chromaShiftY);
    checkImageSize(h.info.pic_width, h.info.pic_height, "Theora");
    checkImageSize(h.info.frame_width, h.info.frame_height, "Theora frame");
    if (h.info.pic_width == 0 || h.info.pic_height == 0 || h.info.fps_denominator == 0)
        F_RAISE(9, "Theora header: empty picture or frame rate");

    m_asset.m_framesPerSecond = static_cast<std::int32_t>(h.info.fps_numerator / h.info.fps_denominator);
    m_asset.m_width = static_cast<std::int32_t>(h.info.pic_width);
    m_asset.m_height = static_cast<std::int32_t>(h.info.pic_height);
    m_header = std::move(header);
}

std::int32_t FVideoTheora::showFrame(FVideoConsumer& consumer, std::int32_t n, bool skipImage) {
    m_asset.load();
    if (!m_header) F_RAISE(3, "The Theora video is not open");
    const HeaderState& h = *m_header;
    auto* state = dynamic_cast<PlayState*>(consumer.m_playState.get());
    if (!state) {
        auto created = std::make_unique<PlayState>(h, FOggReadCursor{h.cursor.stream, h.cursor.lock, h.dataStart});
        state = created.get();
        consumer.m_playState = std::move(created);
        ++m_consumers;
    }
    if (n == 0) state->restart(h.dataStart, h.stream.serialno);

    // Empty packets repeat the previous frame; a damaged one is skipped, since the decoder has no
    // picture to give for it when no frame was decoded before it.
    bool decoded = false;
    while (!decoded) {
        if (!state->nextPacket()) return k_endOfVideo;
        decoded = state->decode();
    }
    if (skipImage) return n;

    th_ycbcr_buffer planes;
    if (!state->picture(planes)) F_RAISE(9, "Theora frame could not be read");
    const std::int32_t width = static_cast<std::int32_t>(h.info.pic_width);
    const std::int32_t height = static_cast<std::int32_t>(h.info.pic_height);
    const std::int32_t stride = width * 4;
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(stride) * height, false);
    const int px = static_cast<int>(h.info.pic_x), py = static_cast<int>(h.info.pic_y);
    if (px % (1 << h.chromaShiftX) == 0 && py % (1 << h.chromaShiftY) == 0) {
        // The picture starts on a chroma sample: convert it in place.
        const std::uint8_t* y = planes[0].data + std::int64_t{py} * planes[0].stride + px;
        const std::int64_t chromaOffset =
            std::int64_t{py >> h.chromaShiftY} * planes[1].stride + (px >> h.chromaShiftX);
        h.conversion(pixels.get(), stride, y, planes[1].data + chromaOffset, planes[2].data + chromaOffset,
                     planes[0].stride, planes[1].stride, width, height);
    } else {
        // Convert the whole frame, then cut the picture out of it (bottom-up rows).
        const std::int32_t frameWidth = planes[0].width, frameHeight = planes[0].height;
        FPixelBuffer frame = allocatePixels(static_cast<std::size_t>(frameWidth) * 4 * frameHeight, false);
        h.conversion(frame.get(), frameWidth * 4, planes[0].data, planes[1].data, planes[2].data, planes[0].stride,
                     planes[1].stride, frameWidth, frameHeight);
        for (std::int32_t row = 0; row < height; ++row) {
            const std::int32_t frameRow = frameHeight - 1 - (py + (height - 1 - row));
            std::memcpy(pixels.get() + std::int64_t{row} * stride,
                        frame.get() + std::int64_t{frameRow} * frameWidth * 4 + std::int64_t{px} * 4,
                        static_cast<std::size_t>(stride));
        }
    }
    FImageRef image = makeSharedPtr<FImage>();
    if (!image) throw std::bad_alloc();
    image->setPixels({width, height}, k_pixelFormatBGRA, std::move(pixels), stride, 1.0f);
    consumer.setCurrentImage(image);
    return n;
}

void FVideoTheora::releaseConsumer(FVideoConsumer& consumer) {
    if (!dynamic_cast<PlayState*>(consumer.m_playState.get())) return;
    consumer.m_playState.reset();
    --m_consumers;
}
