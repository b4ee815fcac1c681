/*
 * Reads a video of separately coded frames from one stream: a header with sequences and key
 * frames, then the frames back to back. Opening decodes every frame, or just frame 0 when the
 * asset streams on demand; later requests then decode forward from the nearest usable picture,
 * since a partial frame is painted over the consumer's current one. A frame's offset becomes known
 * when the frame before it is decoded, and key frames bring theirs from the header. Consumers
 * share the frames, the offsets and the stream position, so decoding holds the asset's lock, which
 * nested calls take again and which must therefore be recursive.
 */
#include "Video/FGWVideo.h"

#include "Images/FImageDecode.h"
#include "Images/FImageInput.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <cstring>
#include <ios>

namespace {

constexpr std::int32_t k_version = 8;
// Bounds the per-frame arrays, which readHeader sizes from a number in the stream.
constexpr std::uint32_t k_maximumFrames = 100000;
constexpr std::uint32_t k_maximumKeyFrames = 250;
constexpr std::int32_t k_maximumNameLength = 1024;

// Leaves the stream alone when it already stands there, so frames decoded in a row read straight
// on.
void seekTo(FInStreambuf& in, std::int64_t position) {
    if (in.position() != position) in.pubseekpos(position, std::ios_base::in);
}

// A partial frame laid over the previous picture: the previous picture's pixels with the
// decoded part on top, as one whole frame.
FImageRef completeFrom(const FImageRef& previous, const FImage& part) {
    const FImage::Size size = part.getSize();
    checkImageSize(size.w, size.h, "gwvideo frame");
    const std::int32_t stride = size.w * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * size.h;
    FPixelBuffer pixels = allocatePixels(bytes, true);
    const bool over = previous && previous->hasPixels();
    // The previous picture has to go in first, because the part then overwrites its own rectangle.
    if (over) previous->copyPixelsTo(pixels.get(), size, k_pixelFormatBGRA, {0, 0, size.w, size.h}, {0, 0});
    const FImage::Rect r = part.getSourceRect();
    // The source rectangle is passed with its vertical edges mirrored, the destination is not: at
    // height 100, a part from 10 to 30 is taken as 70 to 90 and placed at top 10.
    part.copyPixelsTo(pixels.get(), size, k_pixelFormatBGRA, {r.left, size.h - r.bottom, r.right, size.h - r.top},
                      {r.left, r.top});
    FImageRef image = makeSharedPtr<FImage>();
    if (!image) throw std::bad_alloc();
    // A part that paints what is already there (a clip holding a drawing) leaves the previous
    // picture as it is: the frame shares its pixels instead of keeping a whole copy of its own.
    if (over && previous->getScale() == part.getScale() && previous->getSize().w == size.w &&
        previous->getSize().h == size.h) {
        // The previous picture is copied out a second time because the first copy has been painted
        // over by now.
        FPixelBuffer before = allocatePixels(bytes, true);
        previous->copyPixelsTo(before.get(), size, k_pixelFormatBGRA, {0, 0, size.w, size.h}, {0, 0});
        if (std::memcmp(before.get(), pixels.get(), bytes) == 0) {
            // Sharing goes to the picture that owns the pixels, not to one that shares them
            // itself, so a run of unchanged frames refers to one owner instead of forming a chain.
            image->shareFrom(previous->getSource() ? previous->getSource() : previous);
            return image;
        }
    }
    image->setPixels(size, k_pixelFormatBGRA, std::move(pixels), stride, part.getScale());
    return image;
}

}  // namespace

FGWVideo::FGWVideo(FVideoAsset& asset) : m_asset(asset) {}

FGWVideo::~FGWVideo() = default;

// Waits until the asset's stream is there; raises error 15 when there is none, so callers get a
// usable reference.
FInStreambuf& FGWVideo::stream() const {
    FInStreambuf* in = FAsyncResult::wait(m_stream);
    if (!in) F_RAISE(15, "Could not find file " << m_asset.fileName());
    return *in;
}

// Reads the fields strictly in stream order and leaves the stream at the first byte of frame 0,
// which open relies on. Sequences and key frames are appended, so the lists must be empty
// beforehand. A value out of range raises with the lists partly filled; open then clears them.
void FGWVideo::readHeader(FInStreambuf& in) {
    const std::int32_t version = in.readS32();
    if (version != k_version) F_RAISE(9, "version (" << version << ") == " << k_version);
    const std::uint32_t frames = in.readU32();
    if (frames > k_maximumFrames) F_RAISE(9, "numberOfFrames (" << frames << ") >= 0 && numberOfFrames <= 100000");
    const std::int32_t fps = in.readS32();
    m_asset.m_framesPerSecond = fps;
    if (fps < 1 || fps > 100) F_RAISE(9, "m_framePerSecond (" << fps << ") >= 1 && m_framePerSecond <= 100");

    if (in.readS32() != 0) {
        // Two values are read and dropped to keep the position right for the count after them.
        in.readU32();
        in.readU32();
        const std::int32_t count = in.readS32();
        if (count < 0) F_RAISE(9, "sequenceCount (" << count << ") >= 0");
        for (std::int32_t s = 0; s < count; ++s) {
            Sequence sequence;
            const std::int32_t length = in.readS32();
            if (length < 0 || length >= k_maximumNameLength)
                F_RAISE(9, "nameLength (" << length << ") >= 0 && nameLength < 1024");
            std::string name(static_cast<std::size_t>(length), '\0');
            for (auto& c : name) c = static_cast<char>(in.readU8());
            sequence.name = FString::fromUtf8Lenient(name);
            sequence.loop = in.readS32() == 1;
            const std::int32_t items = in.readS32();
            if (items < 0) F_RAISE(9, "itemCount (" << items << ") >= 0");
            for (std::int32_t i = 0; i < items; ++i) {
                Item item;
                item.values[0] = in.readS32();
                item.values[1] = in.readS32();
                // The group flag is a single byte lying between the second and third of the item's
                // fifteen integers.
                item.newGroup = in.readU8() != 0;
                for (int v = 2; v < 15; ++v) item.values[v] = in.readS32();
                // The first item opens a group even when its flag is clear: flags 0, 0, 1, 0 give
                // two groups of two items.
                if (item.newGroup || sequence.groups.empty()) sequence.groups.emplace_back();
                sequence.groups.back().push_back(item);
            }
            m_sequences.push_back(std::move(sequence));
        }
    }

    const std::uint32_t keyFrames = in.readU32();
    if (keyFrames > k_maximumKeyFrames)
        F_RAISE(9, "numberOfKeyFrames (" << keyFrames << ") >= 0 && numberOfKeyFrames <= 250");
    for (std::uint32_t k = 0; k < keyFrames; ++k) {
        const std::uint32_t frame = in.readU32();
        const std::uint32_t offset = in.readU32();
        if (frame >= frames) F_RAISE(9, "keyFrame (" << frame << ") < numberOfFrames (" << frames << ")");
        m_keyFrameNumbers.push_back(static_cast<std::int32_t>(frame));
        m_keyFrameOffsets.push_back(offset);
    }
    // Items can be checked only here, as the key frame table follows the sequences in the stream.
    // Later code indexes that table with keyFrameIndex without a check of its own.
    for (const Sequence& sequence : m_sequences)
        for (const auto& group : sequence.groups)
            for (const Item& item : group)
                if (item.keyFrameIndex() < 0 || static_cast<std::uint32_t>(item.keyFrameIndex()) >= keyFrames)
                    F_RAISE(9,
                            "keyFrameIndex (" << item.keyFrameIndex() << ") < numberOfKeyFrames (" << keyFrames << ")");

    m_frameCount = static_cast<std::int32_t>(frames);
    m_frames.assign(frames, FImageRef());
    // An offset of 0 means not known yet; no frame can start there because the header does.
    m_frameOffsets.assign(frames, 0);
    m_frameBits.assign(frames, false);
}

// Loads the header and the first pictures, then marks the frames that sequences use. Closing comes
// first because readHeader appends to its lists. A failure on the way closes the video again and
// passes the exception on, so no half-read state remains.
void FGWVideo::open() {
    close();
    m_stream = m_asset.sourceStream();
    FScopedLock guard(m_asset.assetLock());
    FInStreambuf& in = stream();
    seekTo(in, 0);
    try {
        readHeader(in);
        if (m_frameCount > 0) {
            m_frameOffsets[0] = static_cast<std::uint32_t>(in.position());
            // This local consumer carries each picture to the next frame, which may be a partial
            // one laid over it.
            FVideoConsumer reader;
            const std::int32_t decodeCount = m_asset.m_streamOnDemand ? 1 : m_frameCount;
            for (std::int32_t i = 0; i < decodeCount; ++i) decodeFrame(reader, i, 0);
            if (const FImageRef& last = reader.currentImage()) {
                m_asset.m_width = last->getSize().w;
                m_asset.m_height = last->getSize().h;
            }
        }
    } catch (...) {
        close();
        throw;
    }
    for (const Sequence& sequence : m_sequences) {
        for (const auto& group : sequence.groups) {
            for (const Item& item : group) {
                if (item.kind() != 1 && item.kind() != 2) continue;
                // Marks both ends of the range and clips it to the video: key frame 40 with
                // offsets -5 and 10 marks frames 35 to 50. A range that lies wholly outside is
                // empty after clipping and marks nothing.
                const std::int64_t base = m_keyFrameNumbers[static_cast<std::size_t>(item.keyFrameIndex())];
                const std::int64_t first = std::max<std::int64_t>(base + item.firstOffset(), 0);
                const std::int64_t last = std::min<std::int64_t>(base + item.lastOffset(), m_frameCount - 1);
                for (std::int64_t f = first; f <= last; ++f) m_frameBits[static_cast<std::size_t>(f)] = true;
            }
        }
    }
}

// Decodes frame i, stores it for all consumers and makes it the consumer's picture. An offset of 0
// means the recorded one, and raises when none is recorded. For a partial frame the consumer must
// already hold the picture of frame i - 1.
void FGWVideo::decodeFrame(FVideoConsumer& consumer, std::int32_t i, std::uint32_t offset) {
    FScopedLock guard(m_asset.assetLock());
    FInStreambuf& in = stream();
    if (offset == 0) offset = m_frameOffsets[static_cast<std::size_t>(i)];
    if (offset == 0) F_RAISE(9, "frameOffset (" << i << ") is unknown");
    seekTo(in, offset);
    FImageRef image = makeSharedPtr<FImage>();
    if (!image) throw std::bad_alloc();
    const std::uint8_t type = in.readU8();
    if (type >> 4 > 1) F_RAISE(9, "Unsupported type (" << static_cast<char>(type) << ") & 0xf0");
    if (type == 0x00) {
        if (i > 0 && m_frames[0] && m_frames[0]->hasPixels()) image->shareFrom(m_frames[0]);
        // These sixteen bytes carry nothing used here, but must be consumed for the next frame's
        // offset to come out right.
        for (int k = 0; k < 4; ++k) in.readU32();
    } else if (type == 0x01 || type == 0x02) {
        F_RAISE(9, "No video codec decodes frames of type " << static_cast<int>(type));
    } else if (type >= 0x10) {
        static constexpr FImageDecoder k_decoders[3] = {FImageDecoder::png, FImageDecoder::jpeg, FImageDecoder::j32};
        // The low three bits choose the decoder and bit 8 marks a partial frame: 0x12 is a whole
        // J32 picture, 0x19 a JPEG laid over the current one.
        if ((type & 7) < 3) {
            FStreamImageInput input(in);
            decodeImage(k_decoders[type & 7], input, *image);
            if (type & 8) image = completeFrom(consumer.currentImage(), *image);
        }
    }
    // The next frame starts where this one ended, so each branch above has to consume its frame's
    // data exactly.
    if (i + 1 < m_frameCount)
        m_frameOffsets[static_cast<std::size_t>(i) + 1] = static_cast<std::uint32_t>(in.position());
    m_frames[static_cast<std::size_t>(i)] = image;
    // Counts decoding runs, so a frame dropped and decoded again counts twice.
    ++m_decoded;
    consumer.setCurrentImage(image);
}

// A stored image without pixels counts as not decoded, as does a number out of range.
bool FGWVideo::isDecoded(std::int32_t n) const {
    FScopedLock guard(m_asset.assetLock());
    if (n < 0 || n >= m_frameCount) return false;
    const FImageRef& frame = m_frames[static_cast<std::size_t>(n)];
    return frame && frame->hasPixels();
}

bool FGWVideo::frameMarked(std::int32_t n) const {
    return n >= 0 && n < m_frameCount && m_frameBits[static_cast<std::size_t>(n)];
}

// Does not check n; callers have to pass a frame inside the video.
void FGWVideo::show(FVideoConsumer& consumer, std::int32_t n) {
    FScopedLock guard(m_asset.assetLock());
    consumer.setCurrentImage(m_frames[static_cast<std::size_t>(n)]);
}

// Works without the frames before it, because the header gives the key frame's own offset. Returns
// the frame number shown, or k_endOfVideo when k is out of range.
std::int32_t FGWVideo::showKeyFrame(FVideoConsumer& consumer, std::int32_t k) {
    m_asset.load();
    // The frames are read and replaced under the asset's lock: another consumer may decode.
    FScopedLock guard(m_asset.assetLock());
    if (k < 0 || k >= keyFrameCount()) return k_endOfVideo;
    const std::int32_t b = m_keyFrameNumbers[static_cast<std::size_t>(k)];
    if (isDecoded(b)) show(consumer, b);
    else decodeFrame(consumer, b, m_keyFrameOffsets[static_cast<std::size_t>(k)]);
    return b;
}

std::int32_t FGWVideo::showFrame(FVideoConsumer& consumer, std::int32_t n, bool) {
    m_asset.load();
    // The frames are read and replaced under the asset's lock: another consumer may decode.
    FScopedLock guard(m_asset.assetLock());
    if (n < 0 || n >= m_frameCount) return k_endOfVideo;
    if (!m_asset.m_streamOnDemand || isDecoded(n)) {
        show(consumer, n);
        return n;
    }
    if (n == 0) {
        // Frame 0's offset is known from the header (the first key frame is usually frame 0).
        decodeFrame(consumer, 0, keyFrameCount() > 0 && m_keyFrameNumbers[0] == 0 ? m_keyFrameOffsets[0] : 0);
        return n;
    }
    const std::int32_t current = consumer.m_currentFrame;
    // Plain playback: the consumer holds the frame before n and the offset is recorded, so one
    // decode is enough.
    if (n == current + 1 && m_frameOffsets[static_cast<std::size_t>(n)] != 0 && consumer.currentImage()) {
        decodeFrame(consumer, n, 0);
        return n;
    }

    // The nearest start before n: the consumer's current frame or a key frame.
    std::int32_t start = -1;
    // Stays -1 unless the chosen start is a key frame, which may still have to be decoded from its
    // header offset.
    std::int32_t keyFrame = -1;
    std::int64_t distance = k_endOfVideo;
    if (current >= 0 && current < n && consumer.currentImage()) {
        start = current;
        distance = n - current;
    }
    // With n = 50, the consumer at 30 and key frames 0, 40 and 60, the distance falls from 20 to
    // 10 and the start becomes 40. On a tie the consumer's own frame wins, as it needs no extra
    // work.
    for (std::int32_t k = 0; k < keyFrameCount(); ++k) {
        const std::int32_t number = m_keyFrameNumbers[static_cast<std::size_t>(k)];
        if (number == n) {
            showKeyFrame(consumer, k);
            return n;
        }
        if (number < n && n - number < distance) {
            distance = n - number;
            start = number;
            keyFrame = k;
        }
    }
    // Without a start before n, frame 0 (decoded at open) serves.
    if (start < 0) start = 0;
    // A decoded frame between the start and n is a nearer start.
    for (std::int32_t f = start; f < n; ++f) {
        // The last decoded frame before n wins: if 45 is decoded in that example, the start moves
        // from 40 to 45. A key frame start is not replaced by itself, since showKeyFrame handles
        // the decoded case.
        if (isDecoded(f) && (f > start || keyFrame < 0)) {
            start = f;
            keyFrame = -1;
        }
    }
    if (keyFrame >= 0) showKeyFrame(consumer, keyFrame);
    else if (start != current || !consumer.currentImage()) show(consumer, start);
    // No frame may be skipped: each one supplies the offset of the next and the picture a partial
    // frame is laid over.
    for (std::int32_t f = start + 1; f <= n; ++f) decodeFrame(consumer, f, 0);
    return n;
}

std::int32_t FGWVideo::keyFrameNumber(std::int32_t k) const {
    if (k < 0 || k >= keyFrameCount()) return k_endOfVideo;
    return m_keyFrameNumbers[static_cast<std::size_t>(k)];
}

// Counts the frames from this key frame to the next, or to the end of the video: key frames 0 and
// 40 in 100 frames give 40 and 60. The table is taken to be in ascending order.
std::int32_t FGWVideo::keyFrameSegmentLength(std::int32_t k) const {
    if (k < 0 || k >= keyFrameCount()) return 0;
    const std::int32_t next =
        k + 1 < keyFrameCount() ? m_keyFrameNumbers[static_cast<std::size_t>(k) + 1] : m_frameCount;
    return next - m_keyFrameNumbers[static_cast<std::size_t>(k)];
}

// Stores the consumer's picture as frame n, -1 meaning its current frame, so that showFrame can
// start from it later. A frame that already has pixels is not replaced.
void FGWVideo::keepFrame(FVideoConsumer& consumer, std::int32_t n) {
    if (n == -1) n = consumer.m_currentFrame;
    FScopedLock guard(m_asset.assetLock());
    if (n < 0 || n >= m_frameCount) return;
    FImageRef& frame = m_frames[static_cast<std::size_t>(n)];
    if ((!frame || !frame->hasPixels()) && frame.get() != consumer.currentImage().get())
        frame = consumer.currentImage();
}

// Forgets the frames from first up to but not including last, so 10 and 20 drop 10 to 19. Offsets
// stay, so the frames can be decoded again. Without streaming on demand nothing is dropped,
// because showFrame then shows stored frames without decoding.
void FGWVideo::dropFrames(std::int32_t first, std::int32_t last) {
    if (!m_asset.m_streamOnDemand) return;
    FScopedLock guard(m_asset.assetLock());
    first = std::clamp(first, 0, m_frameCount);
    last = std::clamp(last, 0, m_frameCount);
    for (std::int32_t f = first; f < last; ++f) m_frames[static_cast<std::size_t>(f)] = FImageRef();
}

void FGWVideo::resetFrameCache() {
    if (!m_asset.m_streamOnDemand) return;
    FScopedLock guard(m_asset.assetLock());
    // The list keeps its length, so frame numbers remain valid indexes.
    m_frames.assign(static_cast<std::size_t>(m_frameCount), FImageRef());
}

void FGWVideo::close() {
    resetFrameCache();
    m_frames.clear();
    m_frameOffsets.clear();
    m_keyFrameOffsets.clear();
    m_keyFrameNumbers.clear();
    m_sequences.clear();
    m_frameBits.clear();
    // With a count of 0, the range checks refuse every frame number until a header is read again.
    m_frameCount = 0;
}
