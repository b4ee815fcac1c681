// The engine's JPEG decoder: sequential DCT with Huffman coding, 8-bit samples, three
// components (Y, Cb, Cr) in one interleaved scan, chroma at full resolution or subsampled by 2 or
// by 4 both across and down. It delivers an image of pixel format 9 (bytes B, G, R, A) with rows
// stored bottom-up, and raises an engine error on anything else.
//
// One decoder per decode; it reads from the input's position up to the end-of-image marker and
// leaves the input right after it. Not shared between threads.
#pragma once

#include "Images/FImage.h"
#include "Images/FImageInput.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class FJpegDecompress {
public:
    explicit FJpegDecompress(FImageInput& input);
    ~FJpegDecompress();
    FJpegDecompress(const FJpegDecompress&) = delete;
    FJpegDecompress& operator=(const FJpegDecompress&) = delete;

    // Decodes one image into `image` (FImage::setPixels); nothing is delivered after an error.
    void decode(FImage& image);

    // The inverse DCT of one block of dequantized coefficients (natural order, already scaled by
    // 256) into 8-bit samples, rows first, in 32-bit integers. Uses the AVX2 form when the
    // processor has it, else the portable one; both give the same samples.
    static void inverseDct(const std::int32_t coefficients[64], std::uint8_t* out, int outStride);
    using InverseDctFunction = void(const std::int32_t coefficients[64], std::uint8_t* out, int outStride);
    static InverseDctFunction inverseDctScalar;
    // The portable form for coefficients stored column by column (position 8 column + row).
    static InverseDctFunction inverseDctTransposedScalar;
    // The AVX2 form; null when the processor or the build has none. `topRows`: a form for
    // blocks whose rows 4 to 7 are zero; `leftColumns`: whose columns 4 to 7 are zero (both:
    // only the top left quarter may hold coefficients); `transposed`: for coefficients stored
    // column by column, as the decoder keeps its blocks.
    static InverseDctFunction* inverseDctAvx2(bool topRows = false, bool leftColumns = false, bool transposed = false);

    // The same transform of a block as the decoder keeps it: quantized coefficients stored column
    // by column, dequantized on the way in by `quantization` (same order, already scaled by 256;
    // 32-bit wrapping products).
    using DequantizingInverseDctFunction = void(const std::int32_t coefficients[64],
                                                const std::int32_t quantization[64], std::uint8_t* out, int outStride);
    static DequantizingInverseDctFunction inverseDctDequantizingScalar;
    // The AVX2 form, as inverseDctAvx2 with `transposed`; null without AVX2.
    static DequantizingInverseDctFunction* inverseDctDequantizingAvx2(bool topRows = false, bool leftColumns = false);

private:
    struct HuffmanTable;
    struct Component;

    // Input buffering (the marker loop and the bit reader share it).
    bool ensure(std::size_t count);
    std::uint8_t nextByte();
    std::uint16_t nextUInt16();
    void skipBytes(std::int64_t count);
    void returnUnreadBytes();

    // Bit reader over the entropy-coded data.
    void fillBits();
    [[noreturn]] void raiseBitsExhausted();
    std::uint32_t getBits(int count);
    int decodeHuffman(const HuffmanTable& table);
    int decodeHuffmanSlow(const HuffmanTable& table);
    void endOfEntropyData();

    // Marker segments.
    std::int32_t segmentLength();
    void readFrameHeader();
    void readHuffmanTables();
    void readQuantizationTables();
    void readRestartInterval();
    void readNumberOfLines();
    void readScanHeader();
    void skipSegment();
    void computeGeometry();

    void decodeScanData();
    void readRestartMarker();
    // Decodes the quantized coefficients into `block` stored column by column; answers the AC
    // coefficients present: bit n for stored position n.
    std::uint64_t decodeBlock(Component& component, const HuffmanTable& dc, const HuffmanTable& ac,
                              std::int32_t* block);
    // The inverse DCT of a quantized block stored column by column, in the form that the AC
    // coefficients present (bit n for stored position n) allow.
    static void inverseDct(const std::int32_t coefficients[64], const std::int32_t quantization[64],
                           std::uint64_t present, std::uint8_t* out, int outStride);
    void finish(FImage& image);

    FImageInput& m_input;

    std::vector<std::uint8_t> m_buffer;
    std::size_t m_position = 0;
    std::size_t m_end = 0;

    std::uint64_t m_bits = 0;  // unread bits, most significant first
    int m_bitCount = 0;
    int m_stopByte = -1;  // the byte after 0xff that ended the data; -1 for the end of the input
    bool m_stopped = false;

    std::array<std::unique_ptr<std::array<std::int32_t, 64>>, 16> m_quantization;
    std::array<std::unique_ptr<HuffmanTable>, 16> m_dcTables;
    std::array<std::unique_ptr<HuffmanTable>, 16> m_acTables;
    int m_numberDCTables = 0;
    int m_numberACTables = 0;

    int m_dataPrecision = 8;
    std::int32_t m_globalWidth = 0;
    std::int32_t m_globalHeight = 0;
    int m_globalNumberComponents = 0;
    std::int32_t m_restartInterval = 0;
    std::unique_ptr<Component[]> m_components;  // frame order
    int m_hMax = 1;
    int m_vMax = 1;
    std::int32_t m_MDUWide = 0;
    std::int32_t m_MDUHigh = 0;

    int m_scanOrder[3] = {0, 1, 2};  // frame component of each scan component
    std::int64_t m_numberMDU = 0;
    std::int64_t m_currentMDU = 0;
    int m_nextRestart = 0;

    FPixelBuffer m_yOut;  // the three sample planes back to back
    std::int32_t m_planeHeightAllocated = 0;  // frame height the planes were made for
};
