// The rasterizer's per-pixel loops that have vector forms, one routine table per PixelPath.
// Every form gives the same pixels bit for bit as the scalar one.
#pragma once

#include "Direct3D9/Rasterizer.h"

#include <cstddef>
#include <cstdint>

namespace d3d9 {

// s * alpha + d * (1 - alpha) per channel (alpha included), with exact rounding.
inline std::uint32_t blendAlpha(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24, ia = 255 - a;
    std::uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

struct PixelRoutines {
    // dst[i] = blendAlpha(src[i], dst[i] | forced) | forced where live[i] (0 or 1) is set and
    // src[i]'s alpha passes the alpha test `func` (a D3DCMP value) against `ref`.
    void (*blendAlphaSpan)(const std::uint32_t* src, std::uint32_t* dst, const std::uint8_t* live, int n,
                           std::uint32_t forced, std::uint8_t func, std::uint32_t ref);
    // Linear filtering along a row mapped affinely: pixel i samples the 16.16 texel position
    // (bu + su * i, bv + sv * i), which carries the half texel shift and the weights' rounding.
    // Pixels whose four texels are not all inside the level go through `edges` (the sampler of
    // the stage's addressing); none: every pixel does.
    void (*sampleLinearRow)(const Rasterizer::TexelView& view, std::int64_t bu, std::int64_t su, std::int64_t bv,
                            std::int64_t sv, std::uint32_t* out, int n, Rasterizer::SampleFn edges);
    void (*alphaTest)(const std::uint32_t* src, std::uint8_t* live, int n, std::uint8_t func, std::uint32_t ref);
    void (*fill)(std::uint32_t* dst, std::size_t n, std::uint32_t value);
    void (*fillDepth)(float* dst, std::size_t n, float value);
    // out[i] = src[i] * colour per channel, alpha included, rounded as 8-bit products are.
    void (*modulateBy)(const std::uint32_t* src, std::uint32_t colour, std::uint32_t* out, int n);
    // The depths of a row's pixels, z[i] = z0 + dz * i rounded to float, and whether each passes
    // the depth test `func` (a D3DCMP value) against the buffer's depth[i] (live[i] 1 or 0);
    // returns how many pass.
    int (*depthTest)(double z0, double dz, const float* depth, std::uint8_t func, float* z, std::uint8_t* live, int n);
    // w[i] = 1 / (q0 + dq * i) rounded to float, 0 where the sum is 0: the depths that undo the
    // perspective division of a row's attributes.
    void (*reciprocals)(double q0, double dq, float* w, int n);
    // Perspective-correct colours: channel k (red, green, blue, alpha) of pixel i is
    // (c[k] + dc[k] * i) * w[i], clamped to -1..256 (NaN: -1), rounded half up and clamped to
    // 0..255.
    void (*perspectiveColours)(const double* c, const double* dc, const float* w, std::uint32_t* out, int n);
    // dst[i] = src[i] | forced where live[i] (0 or 1) is set; other pixels keep theirs.
    void (*writeLive)(const std::uint32_t* src, std::uint32_t forced, std::uint32_t* dst, const std::uint8_t* live,
                      int n);
    // depth[i] = z[i] where live[i] (0 or 1) is set.
    void (*writeLiveDepth)(const float* z, float* depth, const std::uint8_t* live, int n);
    // Perspective-correct texel positions of a row: q[i] = floorToInt((t0 + dt * i) * w[i] *
    // scale + 0.5) + offset.
    void (*texelPositions)(double t0, double dt, const float* w, double scale, std::int64_t offset, std::int64_t* q,
                           int n);
    // Point sampling: out[i] is the texel at the 16.16 position (qu[i], qv[i]), its whole parts
    // wrapped or clamped as the view's addressing says.
    void (*samplePoints)(const Rasterizer::TexelView& view, const std::int64_t* qu, const std::int64_t* qv,
                         std::uint32_t* out, int n);
    // out[i] = a[i] * b[i] per channel, alpha included, rounded as 8-bit products are.
    void (*modulate)(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n);
    // out[i] = the colour of colour[i] with the alpha of alpha[i]; out may be colour.
    void (*mergeAlpha)(const std::uint32_t* colour, const std::uint32_t* alpha, std::uint32_t* out, int n);
    // depthTest, then depth[i] = z[i] where the pixel passes.
    int (*depthTestWrite)(double z0, double dz, float* depth, std::uint8_t func, float* z, std::uint8_t* live, int n);
    // dst[i] = ((dst[i] | forced) + src[i] * src[i]'s alpha per channel, saturated) | forced where
    // live[i] (0 or 1) is set.
    void (*blendAddSpan)(const std::uint32_t* src, std::uint32_t* dst, const std::uint8_t* live, int n,
                         std::uint32_t forced);
    // Linear filtering at the 16.16 texel positions (qu[i], qv[i]), as `edges` (the sampler of
    // the stage's addressing) filters them; pixels whose four texels are not all inside the
    // level go through `edges`.
    void (*sampleLinear)(const Rasterizer::TexelView& view, const std::int64_t* qu, const std::int64_t* qv,
                         std::uint32_t* out, int n, Rasterizer::SampleFn edges);
    // A texture times a flat colour over n (up to Rasterizer::kChunk) pixels of `rows` rows
    // whose texel positions differ only in v, in one pass: row k's texels filtered as
    // sampleLinearRow filters them from (bu, bv[k]) on, times `colour` as modulateBy multiplies
    // (nothing for white), then blended over its pixels, from dst + k * pitch on, as
    // blendAlphaSpan blends every pixel (`blendOver`), or written as texel | forced.
    void (*textureLinearRows)(const Rasterizer::TexelView& view, std::int64_t bu, std::int64_t su,
                              const std::int64_t* bv, std::int64_t sv, int rows, std::uint32_t colour,
                              std::uint32_t* dst, std::ptrdiff_t pitch, int n, std::uint32_t forced, bool blendOver,
                              std::uint8_t func, std::uint32_t ref, Rasterizer::SampleFn edges);
};

// floor(x), x clamped into +-4e15 first (NaN: -4e15).
inline std::int64_t floorToInt(double x) {
    if (!(x >= -4.0e15 && x <= 4.0e15)) [[unlikely]]
        return x > 0.0 ? static_cast<std::int64_t>(4.0e15) : static_cast<std::int64_t>(-4.0e15);
    const auto t = static_cast<std::int64_t>(x);
    return (static_cast<double>(t) > x) ? t - 1 : t;
}

// a * b / 255 rounded to nearest, for 8-bit a and b.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Whether alpha `a` passes the alpha test `func` (a D3DCMP value) against `ref`.
bool alphaPasses(std::uint8_t func, std::uint32_t a, std::uint32_t ref);

// live[i] &= 1 where compare(func, src[i] >> 24, ref) passes, else 0 (func: a D3DCMP value).
void alphaTestScalar(const std::uint32_t* src, std::uint8_t* live, int n, std::uint8_t func, std::uint32_t ref);

const PixelRoutines& pixelRoutines();

}  // namespace d3d9
