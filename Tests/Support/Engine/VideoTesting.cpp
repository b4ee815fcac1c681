/*
 * Supplies video tests with in-memory assets, expected pictures and source patterns. The expected
 * pictures come from decoding the file directly with libogg and libtheora into cropped planes,
 * which pictureOf converts to four-byte pixels. The other pictureOf copies an engine image into
 * the same kind of buffer, so the two results can be compared.
 */
#include "VideoTesting.h"

#include "Utilities/FMemoryStreambuf.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstring>
#include <stdexcept>

namespace videotest {

MemoryVideo::MemoryVideo(std::string content, bool onDemand) : bytes(std::move(content)) {
    asset = makeSharedPtr<FVideoAsset>();
    asset->m_streamOnDemand = onDemand;
    asset->m_deferLoad = true;
    // The stream reads from the member, since the parameter has been moved from. The loading flags
    // are set before the source is attached.
    asset->setSource(makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(bytes.data(), bytes.size())));
}

namespace {

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

// Returns one entry per data packet the decoder accepts, from the first Theora stream in the file;
// other streams are skipped. A file without such a stream gives an empty list, and a bad header
// throws.
std::vector<Planes> referenceTheoraPlanes(const std::string& file) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes into the sync layer at once, so the page loop never has to supply more
    // data.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    ogg_stream_state stream;
    bool found = false;
    int headers = 0;
    th_dec_ctx* decoder = nullptr;
    std::vector<Planes> frames;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        if (ogg_page_bos(&page) && !found) {
            // Each stream's opening page is tried in a temporary state, because only its first
            // packet tells whether it is Theora.
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&page));
            ogg_stream_pagein(&test, &page);
            ogg_packet packet;
            if (ogg_stream_packetout(&test, &packet) > 0 && th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                // The struct copy takes over the buffers of the temporary state, so that state
                // must not be cleared on this path.
                stream = test;
                found = true;
                headers = 1;
            } else {
                ogg_stream_clear(&test);
            }
            continue;
        }
        if (!found || ogg_page_serialno(&page) != stream.serialno) continue;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) > 0) {
            // Theora has three header packets. The first was consumed while probing, so two
            // remain, and the decoder can be allocated only after them because it needs the setup
            // data.
            if (headers < 3) {
                if (th_decode_headerin(&info, &comment, &setup, &packet) <= 0) throw std::runtime_error("headers");
                ++headers;
                continue;
            }
            if (!decoder) decoder = th_decode_alloc(&info, setup);
            // Only errors are skipped. A repeated-frame packet returns a positive code and so adds
            // the previous picture again, keeping the frame count in step.
            if (th_decode_packetin(decoder, &packet, nullptr) < 0) continue;
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(decoder, planes);
            Planes frame;
            frame.width = static_cast<int>(info.pic_width);
            frame.height = static_cast<int>(info.pic_height);
            // The shifts halve the chroma size: none for 4:4:4, across only for 4:2:2, both ways
            // for 4:2:0.
            frame.shiftX = info.pixel_fmt == TH_PF_444 ? 0 : 1;
            frame.shiftY = info.pixel_fmt == TH_PF_420 ? 1 : 0;
            const int px = static_cast<int>(info.pic_x), py = static_cast<int>(info.pic_y);
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x)
                    frame.y.push_back(planes[0].data[(py + y) * planes[0].stride + px + x]);
            for (int c = 1; c <= 2; ++c) {
                std::vector<std::uint8_t>& out = c == 1 ? frame.cb : frame.cr;
                for (int y = 0; y < frame.chromaHeight(); ++y)
                    for (int x = 0; x < frame.chromaWidth(); ++x)
                        out.push_back(
                            planes[c].data[((py >> frame.shiftY) + y) * planes[c].stride + (px >> frame.shiftX) + x]);
            }
            frames.push_back(std::move(frame));
        }
    }
    if (decoder) th_decode_free(decoder);
    if (found) ogg_stream_clear(&stream);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_sync_clear(&sync);
    return frames;
}

// Converts video-range YCbCr with factors scaled by 65536, so 76283 is about 1.164. Luma 16 gives
// 0, and luma 235 with neutral chroma gives 254, since the shift rounds down.
Picture pictureOf(const Planes& planes) {
    Picture picture;
    picture.width = planes.width;
    picture.height = planes.height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    const int cw = planes.chromaWidth();
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Neighbouring pixels share a chroma sample: in 4:2:0, pixel (5, 3) uses sample (2,
            // 1).
            const std::size_t chroma = static_cast<std::size_t>(y >> planes.shiftY) * cw + (x >> planes.shiftX);
            const int l = planes.y[static_cast<std::size_t>(y) * picture.width + x] - 16;
            const int u = planes.cb[chroma] - 128;
            const int v = planes.cr[chroma] - 128;
            // Rows are written bottom-up, the planes' first row becoming the picture's last, with
            // bytes in blue, green, red, alpha order.
            std::uint8_t* out =
                picture.pixels.data() + (static_cast<std::size_t>(picture.height - 1 - y) * picture.width + x) * 4;
            out[0] = static_cast<std::uint8_t>(clamp255((76283 * l + 132251 * u) >> 16));
            out[1] = static_cast<std::uint8_t>(clamp255((76283 * l - 53280 * v - 25624 * u) >> 16));
            out[2] = static_cast<std::uint8_t>(clamp255((76283 * l + 104595 * v) >> 16));
            out[3] = 255;
        }
    }
    return picture;
}

std::vector<Picture> referenceTheoraFrames(const std::string& file) {
    std::vector<Picture> frames;
    for (const Planes& planes : referenceTheoraPlanes(file)) frames.push_back(pictureOf(planes));
    return frames;
}

Picture pictureOf(const FImage& image) {
    Picture picture;
    picture.width = image.getSize().w;
    picture.height = image.getSize().h;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    image.copyPixelsTo(picture.pixels.data(), {picture.width, picture.height}, k_pixelFormatBGRA,
                       {0, 0, picture.width, picture.height}, {0, 0});
    return picture;
}

// Each colour channel varies along a different direction and shifts with n, so swapped channels,
// flipped rows or a wrong frame show up in a comparison. At x 10, y 20, n 2 the bytes are 110, 14
// (270 wrapped), 210 and 255.
std::vector<std::uint8_t> movingPattern(int w, int h, int n) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>((x * 7 + n * 20) & 255);
            p[1] = static_cast<std::uint8_t>((y * 13 + n * 5) & 255);
            p[2] = static_cast<std::uint8_t>(((x + y) * 5 + n * 30) & 255);
            p[3] = 255;
        }
    }
    return pixels;
}

}  // namespace videotest
