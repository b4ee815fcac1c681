// YCbCr to BGRA conversion: three 8-bit planes (luma Y and the chroma planes Cb and Cr, each
// chroma sample covering a k x k block of luma pixels, k = 1, 2 or 4) into 32-bit pixels of
// format 9 (bytes B, G, R, 255) in the engine's bottom-up layout: output row i receives source
// row height - 1 - i. Integer 16.16 fixed point with one of two matrices: full range (JPEG) or
// studio range (video, luma 16..235).
//
// Chroma rows line up with the top of the picture: source row y (counted from the top) uses
// chroma row y div k, and a height that is not a multiple of k leaves its partial block at the
// bottom. This is how JPEG scans and Theora frames lay their chroma out.
//
// Pure computation over caller-owned buffers (the caller guarantees their sizes): no allocation,
// no state between calls. Any thread.
#pragma once

#include <cstdint>

// The conversion for `factor` (1, 2 or 4; any other factor converts nothing) with the studio
// matrix when `studio` is set, else the full-range one.
void convertYCbCr(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* cr, const std::uint8_t* cb,
                  int factor, std::int32_t width, std::int32_t height, std::int32_t lumaStride,
                  std::int32_t chromaStride, const std::uint8_t* y, bool studio);
// The full-range matrix only. The chroma planes come in the opposite order from convertYCbCr.
void convertYCbCrFullRange(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* cb,
                           const std::uint8_t* cr, int factor, std::int32_t width, std::int32_t height,
                           std::int32_t lumaStride, std::int32_t chromaStride, const std::uint8_t* y);

// The six conversions behind them. Each writes every output pixel exactly once.
using FYCbCrConversionFunction = void(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* y,
                                      const std::uint8_t* cb, const std::uint8_t* cr, std::int32_t lumaStride,
                                      std::int32_t chromaStride, std::int32_t width, std::int32_t height);
using FYCbCrConversion = FYCbCrConversionFunction*;

FYCbCrConversionFunction ycbcrToBgraStudio1;
FYCbCrConversionFunction ycbcrToBgraStudio2;
FYCbCrConversionFunction ycbcrToBgraStudio4;
FYCbCrConversionFunction ycbcrToBgraFull1;
FYCbCrConversionFunction ycbcrToBgraFull2;
FYCbCrConversionFunction ycbcrToBgraFull4;

// One form of a conversion: the portable one, or with `avx2` the AVX2 one (null where the
// processor or the build has none, and for a factor other than 1, 2 or 4). The conversions
// above use the AVX2 form where there is one; both give the same pixels.
FYCbCrConversion ycbcrConversionForm(int factor, bool studio, bool avx2);

// The studio-range conversion for a chroma layout given as the luma-to-chroma ratio across and
// down; null for a layout without one (the ratios must be equal and 1, 2 or 4).
FYCbCrConversion studioConversionFor(int horizontalRatio, int verticalRatio);
