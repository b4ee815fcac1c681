#include "Direct3D9/Rasterizer.h"

#include "Direct3D9/Log.h"
#include "Direct3D9/PixelSpans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d9 {

namespace {

constexpr int kSubBits = 8;
constexpr std::int64_t kSub = 1 << kSubBits;
constexpr double kMaxCoordinate = 1 << 20;  // beyond this a primitive is dropped (fixed-point range)

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    std::int64_t q = a / b;
    if ((a % b) != 0 && (a < 0)) --q;
    return q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }  // b > 0

// Clamps into [lo, hi]; NaN gives lo.
inline double clampSafe(double v, double lo, double hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }

// A screen coordinate snapped to 1/256 pixel.
std::int64_t snapped(float coordinate) { return static_cast<std::int64_t>(std::lround(coordinate * kSub)); }

inline std::uint32_t channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }

inline std::uint32_t clampChannel(std::int32_t v) {
    return static_cast<std::uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// --- Texture sampling ------------------------------------------------------------------------

enum Addressing { kWrap, kClamp };

template <Addressing A>
inline int address(std::int64_t i, int size, int mask) {
    if constexpr (A == kClamp) {
        return static_cast<int>(i < 0 ? 0 : (i >= size ? size - 1 : i));
    } else {
        if (mask >= 0) return static_cast<int>(i & mask);
        const std::int64_t m = i % size;
        return static_cast<int>(m < 0 ? m + size : m);
    }
}

#if !defined(__SSE2__)
// Linear interpolation of two colours by f/256, two channels at a time.
inline std::uint32_t lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}
#endif

// Bilinear blend of four texels: first down (by fv), then across (by fu), each step
// truncating per channel, so that both forms give the same result.
inline std::uint32_t bilinear(std::uint32_t t00, std::uint32_t t01, std::uint32_t t10, std::uint32_t t11,
                              std::uint32_t fu, std::uint32_t fv) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t00)), _mm_cvtsi32_si128(static_cast<int>(t01))), zero);
    const __m128i bottom = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t10)), _mm_cvtsi32_si128(static_cast<int>(t11))), zero);
    const __m128i down =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(256 - fv))),
                                     _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(fv)))),
                       8);
    const short gu = static_cast<short>(256 - fu), wu = static_cast<short>(fu);
    const __m128i weighted = _mm_mullo_epi16(down, _mm_set_epi16(wu, wu, wu, wu, gu, gu, gu, gu));
    const __m128i across = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(across, across)));
#else
    return lerp(lerp(t00, t10, fv), lerp(t01, t11, fv), fu);
#endif
}

// Linear filtering at 16.16 texel positions that already carry the half texel shift and the
// rounding of the 8-bit weights. (Point sampling is a pixel routine.)
template <Addressing AU, Addressing AV>
void sampleSpan(const Rasterizer::TexelView& t, const std::int64_t* qu, const std::int64_t* qv, std::uint32_t* out,
                int n) {
    for (int i = 0; i < n; ++i) {
        const std::int64_t iu = qu[i] >> 16, iv = qv[i] >> 16;
        const int u0 = address<AU>(iu, t.width, t.maskU);
        const int v0 = address<AV>(iv, t.height, t.maskV);
        const std::uint32_t* row0 = t.texels + static_cast<std::ptrdiff_t>(v0) * t.pitch;
        const auto fu = static_cast<std::uint32_t>((qu[i] >> 8) & 0xFF);
        const auto fv = static_cast<std::uint32_t>((qv[i] >> 8) & 0xFF);
        if ((fu | fv) == 0) {
            out[i] = row0[u0];
            continue;
        }
        const int u1 = address<AU>(iu + 1, t.width, t.maskU);
        const int v1 = address<AV>(iv + 1, t.height, t.maskV);
        const std::uint32_t* row1 = t.texels + static_cast<std::ptrdiff_t>(v1) * t.pitch;
        out[i] = bilinear(row0[u0], row0[u1], row1[u0], row1[u1], fu, fv);
    }
}

// The linear filter for a stage's addressing.
Rasterizer::SampleFn samplerFor(std::uint8_t addressU, std::uint8_t addressV) {
    static const Rasterizer::SampleFn table[2][2] = {
        {sampleSpan<kWrap, kWrap>, sampleSpan<kWrap, kClamp>},
        {sampleSpan<kClamp, kWrap>, sampleSpan<kClamp, kClamp>},
    };
    auto kind = [](std::uint8_t mode) {
        if (mode == D3DTADDRESS_WRAP) return 0;
        if (mode != D3DTADDRESS_CLAMP) D3D9_LOG_ONCE("texture address mode %u is drawn as clamp", mode);
        return 1;
    };
    return table[kind(addressU)][kind(addressV)];
}

int powerOfTwoMask(int size) { return (size & (size - 1)) == 0 ? size - 1 : -1; }

// --- Combiner --------------------------------------------------------------------------------

// Applies the argument modifiers into `scratch` when there are any.
const std::uint32_t* modified(const std::uint32_t* source, std::uint8_t argument, std::uint32_t* scratch, int n) {
    if ((argument & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0) return source;
    for (int i = 0; i < n; ++i) {
        std::uint32_t c = source[i];
        if (argument & D3DTA_ALPHAREPLICATE) {
            const std::uint32_t a = c >> 24;
            c = (a << 24) | (a << 16) | (a << 8) | a;
        }
        if (argument & D3DTA_COMPLEMENT) c = ~c;
        scratch[i] = c;
    }
    return scratch;
}

// --- Blending --------------------------------------------------------------------------------

// Blend factor for one channel of source s and destination d; `alphaChannel` selects which
// of the colour or alpha forms applies.
inline std::uint32_t blendFactor(std::uint8_t factor, std::uint32_t s, std::uint32_t d, int shift) {
    switch (factor) {
        case D3DBLEND_ZERO:
            return 0;
        case D3DBLEND_ONE:
            return 255;
        case D3DBLEND_SRCCOLOR:
            return channel(s, shift);
        case D3DBLEND_INVSRCCOLOR:
            return 255 - channel(s, shift);
        case D3DBLEND_SRCALPHA:
            return s >> 24;
        case D3DBLEND_INVSRCALPHA:
            return 255 - (s >> 24);
        case D3DBLEND_DESTALPHA:
            return d >> 24;
        case D3DBLEND_INVDESTALPHA:
            return 255 - (d >> 24);
        case D3DBLEND_DESTCOLOR:
            return channel(d, shift);
        case D3DBLEND_INVDESTCOLOR:
            return 255 - channel(d, shift);
        default:
            return 255;
    }
}

std::uint32_t blendGeneric(const PipelineState& st, std::uint32_t s, std::uint32_t d) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const auto sc = static_cast<std::int32_t>(mul255(channel(s, shift), blendFactor(st.srcBlend, s, d, shift)));
        const auto dc = static_cast<std::int32_t>(mul255(channel(d, shift), blendFactor(st.destBlend, s, d, shift)));
        std::int32_t v;
        switch (st.blendOp) {
            case D3DBLENDOP_SUBTRACT:
                v = sc - dc;
                break;
            case D3DBLENDOP_REVSUBTRACT:
                v = dc - sc;
                break;
            case D3DBLENDOP_MIN:
                v = std::min(channel(s, shift), channel(d, shift));
                break;
            case D3DBLENDOP_MAX:
                v = std::max(channel(s, shift), channel(d, shift));
                break;
            default:
                v = sc + dc;
                break;
        }
        out |= clampChannel(v) << shift;
    }
    return out;
}

}  // namespace

Rasterizer::SampleFn linearSampler(std::uint8_t addressU, std::uint8_t addressV) {
    return samplerFor(addressU, addressV);
}

// --- State -----------------------------------------------------------------------------------

namespace {
bool g_spanShortcuts = true;
}  // namespace

void setSpanShortcuts(bool on) { g_spanShortcuts = on; }

void Rasterizer::setState(const PipelineState& state) {
    m_state = state;
    m_texturedStages = 0;
    for (int s = 0; s < state.stageCount; ++s) {
        if (state.stages[s].texture) m_texturedStages = s + 1;
    }
    // One textured stage modulating the texture by the diffuse colour, colour and alpha alike
    // (what 2D drawing sets): with a flat colour, the pixel is the texel times that colour.
    const StageState& first = state.stages[0];
    auto texture = [](std::uint8_t arg) { return arg == D3DTA_TEXTURE; };
    auto diffuse = [](std::uint8_t arg) { return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT; };
    auto textureAndDiffuse = [&](std::uint8_t a, std::uint8_t b) {
        return (texture(a) && diffuse(b)) || (diffuse(a) && texture(b));
    };
    m_textureTimesDiffuse = state.stageCount == 1 && first.texture && first.colourOp == D3DTOP_MODULATE &&
                            first.alphaOp == D3DTOP_MODULATE && textureAndDiffuse(first.colourArg1, first.colourArg2) &&
                            textureAndDiffuse(first.alphaArg1, first.alphaArg2);
    std::fill(std::begin(m_factorChunk), std::end(m_factorChunk), state.textureFactor);
    std::fill(std::begin(m_blackChunk), std::end(m_blackChunk), 0xFF000000u);
    std::fill(std::begin(m_liveChunk), std::end(m_liveChunk), std::uint8_t{1});
}

// --- Primitive setup -------------------------------------------------------------------------

namespace {

Rasterizer::Plane makePlane(const double kx[3], const double ky[3], double x0, double y0, double a0, double a1,
                            double a2) {
    Rasterizer::Plane p;
    p.dx = kx[0] * a0 + kx[1] * a1 + kx[2] * a2;
    p.dy = ky[0] * a0 + ky[1] * a1 + ky[2] * a2;
    p.a = a0 - p.dx * x0 - p.dy * y0;
    return p;
}

std::uint32_t packColour(const float c[4]) {
    auto ch = [](float v) { return static_cast<std::uint32_t>(clampSafe(v, 0.0, 255.0) + 0.5); };
    return (ch(c[3]) << 24) | (ch(c[0]) << 16) | (ch(c[1]) << 8) | ch(c[2]);
}

// A vertex that can be rasterized: finite depth and 1/w, and a position within the range of
// the fixed-point edge functions.
bool usable(const ScreenVertex& v) {
    if (!std::isfinite(v.z) || !std::isfinite(v.rhw)) return false;
    if (std::fabs(v.x) < kMaxCoordinate && std::fabs(v.y) < kMaxCoordinate) return true;
    if (std::isfinite(v.x) && std::isfinite(v.y)) D3D9_LOG_ONCE("primitive beyond the coordinate range dropped");
    return false;
}

}  // namespace

void Rasterizer::setupPrimitive(const Basis& b, const ScreenVertex* v[3]) {
    const double rhwSpread = std::max(std::fabs(v[1]->rhw - v[0]->rhw), std::fabs(v[2]->rhw - v[0]->rhw));
    m_perspective = rhwSpread > 1e-6 * std::fabs(v[0]->rhw);
    auto plane = [&](double a0, double a1, double a2) { return makePlane(b.kx, b.ky, b.x0, b.y0, a0, a1, a2); };
    const double w0 = m_perspective ? v[0]->rhw : 1.0, w1 = m_perspective ? v[1]->rhw : 1.0,
                 w2 = m_perspective ? v[2]->rhw : 1.0;

    m_z = plane(v[0]->z, v[1]->z, v[2]->z);
    m_rhw = plane(w0, w1, w2);

    const bool sameColours = std::memcmp(v[0]->colour, v[1]->colour, sizeof v[0]->colour) == 0 &&
                             std::memcmp(v[0]->colour, v[2]->colour, sizeof v[0]->colour) == 0;
    m_flatColour = m_state.flatShading || sameColours;
    if (m_flatColour) {
        m_flat = packColour(v[0]->colour);
    } else {
        for (int c = 0; c < 4; ++c) {
            m_colour[c] = plane(v[0]->colour[c] * w0, v[1]->colour[c] * w1, v[2]->colour[c] * w2);
        }
    }
    for (int s = 0; s < m_texturedStages; ++s) {
        if (!m_state.stages[s].texture) continue;
        StageSetup& st = m_stages[s];
        st.u = plane(v[0]->tex[s][0] * w0, v[1]->tex[s][0] * w1, v[2]->tex[s][0] * w2);
        st.v = plane(v[0]->tex[s][1] * w0, v[1]->tex[s][1] * w1, v[2]->tex[s][1] * w2);
        chooseLevel(s, v);
    }
    // One colour for every pixel: a flat colour through no stage, or a level of one texel value
    // (which filtering gives wherever it samples) times a flat colour. Its pixels need no 1/w,
    // no texels and no alpha test of their own.
    m_uniform = false;
    if (g_spanShortcuts && m_flatColour &&
        (m_state.stageCount == 0 || (m_textureTimesDiffuse && m_stages[0].uniform))) {
        std::uint32_t colour = m_flat;
        if (m_state.stageCount > 0) {
            colour = m_stages[0].view.texels[0];
            if (m_flat != 0xFFFFFFFFu) pixelRoutines().modulateBy(&colour, m_flat, &colour, 1);
        }
        m_uniform = true;
        m_uniformPasses = !m_state.alphaTest || alphaPasses(m_state.alphaFunc, colour >> 24, m_state.alphaRef);
        if (colour != m_uniformChunk[0] || colour != m_uniformChunk[kChunk - 1])
            std::fill(std::begin(m_uniformChunk), std::end(m_uniformChunk), colour);
    }
    // Opaque texels that pass the alpha test are written as they are, blended over by their
    // own alpha or not blended; alpha 255 also fills the target's alpha.
    const bool plainWrite = !m_state.blend || (m_state.srcBlend == D3DBLEND_ONE && m_state.destBlend == D3DBLEND_ZERO &&
                                               m_state.blendOp == D3DBLENDOP_ADD);
    const bool blendAlphaOver = m_state.blend && m_state.blendOp == D3DBLENDOP_ADD &&
                                m_state.srcBlend == D3DBLEND_SRCALPHA && m_state.destBlend == D3DBLEND_INVSRCALPHA;
    m_copiesTexels = m_textureTimesDiffuse && m_flatColour && m_flat == 0xFFFFFFFFu && !m_perspective &&
                     m_stages[0].opaque && (plainWrite || blendAlphaOver) &&
                     (!m_state.alphaTest || alphaPasses(m_state.alphaFunc, 255, m_state.alphaRef));

    const bool depthTest = m_target.depth && m_state.depthTest;
    m_spans = SpanKind::kGeneral;
    if (!g_spanShortcuts || depthTest) return;
    if (m_copiesTexels) {
        m_spans = SpanKind::kCopy;
    } else if (m_textureTimesDiffuse && m_flatColour && !m_perspective) {
        if (blendAlphaOver) m_spans = SpanKind::kTexture;
        else if (plainWrite && !m_state.alphaTest) m_spans = SpanKind::kTextureWrite;
    }
}

// Picks the mip level and the filter from the texel footprint of a pixel at the primitive's
// centre, then the sampling routine.
void Rasterizer::chooseLevel(int s, const ScreenVertex* v[3]) {
    const StageState& stage = m_state.stages[s];
    StageSetup& st = m_stages[s];
    const Texture& texture = *stage.texture;
    const PixelStore& top = texture.level(0);
    const double w = top.width(), h = top.height();

    double dudx = st.u.dx, dudy = st.u.dy, dvdx = st.v.dx, dvdy = st.v.dy;
    if (m_perspective) {
        const double cx = (v[0]->x + v[1]->x + v[2]->x) / 3.0, cy = (v[0]->y + v[1]->y + v[2]->y) / 3.0;
        const double q = m_rhw.at(cx, cy);
        if (q != 0.0) {
            const double u = st.u.at(cx, cy) / q, vv = st.v.at(cx, cy) / q;
            dudx = (st.u.dx - u * m_rhw.dx) / q;
            dudy = (st.u.dy - u * m_rhw.dy) / q;
            dvdx = (st.v.dx - vv * m_rhw.dx) / q;
            dvdy = (st.v.dy - vv * m_rhw.dy) / q;
        }
    }
    const double rho2 = std::max(dudx * dudx * w * w + dvdx * dvdx * h * h, dudy * dudy * w * w + dvdy * dvdy * h * h);
    const double lod = (rho2 > 0.0 ? 0.5 * std::log2(rho2) : -100.0) + stage.sampler.lodBias;

    UINT level = 0;
    std::uint8_t filter = stage.sampler.magFilter;
    if (lod > 0.0) {
        filter = stage.sampler.minFilter;
        if (stage.sampler.mipFilter != D3DTEXF_NONE && texture.levelCount() > 1) {
            level = static_cast<UINT>(std::min<double>(std::floor(lod + 0.5), texture.levelCount() - 1));
        }
    }
    level = std::max(level, std::min<UINT>(stage.sampler.maxMipLevel, texture.levelCount() - 1));

    const PixelStore& store = texture.level(level);
    st.view = TexelView{store.texels(),
                        static_cast<int>(store.width()),
                        static_cast<int>(store.height()),
                        static_cast<int>(store.texelPitch()),
                        powerOfTwoMask(static_cast<int>(store.width())),
                        powerOfTwoMask(static_cast<int>(store.height()))};
    const bool linear = filter != D3DTEXF_POINT && filter != D3DTEXF_NONE;
    st.sample = samplerFor(stage.sampler.addressU, stage.sampler.addressV);
    st.view.clampU = stage.sampler.addressU != D3DTADDRESS_WRAP;
    st.view.clampV = stage.sampler.addressV != D3DTADDRESS_WRAP;
    st.scaleU = static_cast<double>(store.width()) * 65536.0;
    st.scaleV = static_cast<double>(store.height()) * 65536.0;
    st.offset = linear ? -32768 + 128 : 0;
    st.stepU = floorToInt(st.u.dx * st.scaleU + 0.5);
    st.stepV = floorToInt(st.v.dx * st.scaleV + 0.5);
    st.linear = linear;
    st.opaque = store.opaque();
    st.uniform = store.uniform();
}

// --- Triangles -------------------------------------------------------------------------------

// Snaps the vertices, culls, orders them clockwise and sets up the edge functions, the rows
// covered and the attribute basis; false when nothing is drawn.
bool Rasterizer::prepareTriangle(const ScreenVertex* v[3], Edges& e, Basis& basis) const {
    std::int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        if (!usable(*v[i])) return false;
        X[i] = snapped(v[i]->x);
        Y[i] = snapped(v[i]->y);
    }
    const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return false;
    // Positive area: clockwise on the screen (y points down).
    if ((m_state.cull == D3DCULL_CW && area > 0) || (m_state.cull == D3DCULL_CCW && area < 0)) return false;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }

    const ClipRect& clip = m_state.clip;
    const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    e.yStart = static_cast<int>(std::max<std::int64_t>(ceilDiv(minY, kSub), clip.top));
    e.yEnd = static_cast<int>(std::min<std::int64_t>(floorDiv(maxY, kSub), clip.bottom - 1));
    if (e.yStart > e.yEnd || clip.left >= clip.right) return false;

    // Edge i runs from vertex i to vertex i+1; inside is E >= 0, with E > 0 required on edges
    // that are neither top nor left.
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const std::int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        e.A[i] = -dy * kSub;
        e.B[i] = dx * kSub;
        e.C[i] = dy * X[i] - dx * Y[i] - (topLeft ? 0 : 1);
    }

    // Attribute planes over the snapped positions.
    const double x0 = static_cast<double>(X[0]) / kSub, y0 = static_cast<double>(Y[0]) / kSub;
    const double x1 = static_cast<double>(X[1]) / kSub, y1 = static_cast<double>(Y[1]) / kSub;
    const double x2 = static_cast<double>(X[2]) / kSub, y2 = static_cast<double>(Y[2]) / kSub;
    const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    basis.kx[1] = (y2 - y0) / det;
    basis.kx[2] = -(y1 - y0) / det;
    basis.kx[0] = -(basis.kx[1] + basis.kx[2]);
    basis.ky[1] = -(x2 - x0) / det;
    basis.ky[2] = (x1 - x0) / det;
    basis.ky[0] = -(basis.ky[1] + basis.ky[2]);
    basis.x0 = x0;
    basis.y0 = y0;
    return true;
}

// The pixels of row y inside the triangle, xs to xe; false when there are none.
bool Rasterizer::rowSpan(const Edges& e, int y, int& xs, int& xe) const {
    if (y < e.yStart || y > e.yEnd) return false;
    std::int64_t from = m_state.clip.left, to = m_state.clip.right - 1;
    for (int i = 0; i < 3; ++i) {
        const std::int64_t rowValue = e.B[i] * y + e.C[i];
        if (e.A[i] > 0) {
            from = std::max(from, ceilDiv(-rowValue, e.A[i]));
        } else if (e.A[i] < 0) {
            to = std::min(to, floorDiv(rowValue, -e.A[i]));
        } else if (rowValue < 0) {
            return false;
        }
    }
    if (from > to) return false;
    xs = static_cast<int>(from);
    xe = static_cast<int>(to);
    return true;
}

// A quad whose corners, in order, make a rectangle with sides along the axes, when both of its
// triangles are drawn and shade alike: every row's pixels are those of the two triangles
// together, one span from the left side to the right one. The shared diagonal parts them, each
// pixel on it going to one of the two, and the sides follow a triangle's rules: the left and top
// ones take the centres on them, the right and bottom ones do not. False for any other quad.
bool Rasterizer::shadeRectangle(const ScreenVertex* v[4]) {
    std::int64_t X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        X[i] = snapped(v[i]->x);
        Y[i] = snapped(v[i]->y);
    }
    const bool acrossFirst = Y[0] == Y[1] && X[1] == X[2] && Y[2] == Y[3] && X[3] == X[0];
    const bool downFirst = X[0] == X[1] && Y[1] == Y[2] && X[2] == X[3] && Y[3] == Y[0];
    if (!acrossFirst && !downFirst) return false;
    const ClipRect& clip = m_state.clip;
    const auto [minX, maxX] = std::minmax({X[0], X[1], X[2]});
    const auto [minY, maxY] = std::minmax({Y[0], Y[1], Y[2]});
    const auto left = static_cast<int>(std::max<std::int64_t>(ceilDiv(minX, kSub), clip.left));
    const auto right = static_cast<int>(std::min<std::int64_t>(ceilDiv(maxX, kSub) - 1, clip.right - 1));
    const auto top = static_cast<int>(std::max<std::int64_t>(ceilDiv(minY, kSub), clip.top));
    const auto bottom = static_cast<int>(std::min<std::int64_t>(ceilDiv(maxY, kSub) - 1, clip.bottom - 1));
    if (left > right) return true;
    // An opaque picture over every pixel of the target: each pixel's result depends on that
    // pixel alone, and only where texels are not copied one to one. A pending fill of the target
    // is dropped, and copyRow fills just those pixels first; otherwise the fill is made first.
    bool dropped = false;
    if (m_target.pendingFill && m_spans == SpanKind::kCopy && left <= 0 && top <= 0 && right >= m_target.width - 1 &&
        bottom >= m_target.height - 1) {
        m_droppedFill = m_target.pendingFill->fillValue();
        m_target.pendingFill->dropFill();
        m_target.pendingFill = nullptr;
        dropped = true;
    }
    settleFill();
    m_fillDropped = dropped;
    if (m_spans == SpanKind::kTexture || m_spans == SpanKind::kTextureWrite) {
        textureRect(top, bottom, left, right, m_spans == SpanKind::kTexture);
    } else {
        for (int y = top; y <= bottom; ++y) shadeSpan(y, left, right);
    }
    m_fillDropped = false;
    return true;
}

void Rasterizer::shadeRows(const Edges& e) {
    int xs, xe;
    for (int y = e.yStart; y <= e.yEnd; ++y) {
        if (rowSpan(e, y, xs, xe)) shadeSpan(y, xs, xe);
    }
}

void Rasterizer::settleFill() {
    if (m_target.pendingFill) m_target.pendingFill->settleFill();
    m_target.pendingFill = nullptr;
}

void Rasterizer::drawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    settleFill();
    const ScreenVertex* v[3] = {&a, &b, &c};
    Edges e;
    Basis basis;
    if (!prepareTriangle(v, e, basis)) return;
    setupPrimitive(basis, v);
    shadeRows(e);
}

// Whether two primitives' setups shade every pixel alike: the same planes, colour and levels.
bool Rasterizer::sameShading(const PrimitiveSetup& p) const {
    auto same = [](const Plane& x, const Plane& y) { return x.a == y.a && x.dx == y.dx && x.dy == y.dy; };
    if (p.perspective || m_perspective || p.flatColour != m_flatColour || p.copiesTexels != m_copiesTexels ||
        !same(p.z, m_z) || !same(p.rhw, m_rhw))
        return false;
    if (m_flatColour ? p.flat != m_flat
                     : !(same(p.colour[0], m_colour[0]) && same(p.colour[1], m_colour[1]) &&
                         same(p.colour[2], m_colour[2]) && same(p.colour[3], m_colour[3])))
        return false;
    for (int s = 0; s < m_texturedStages; ++s) {
        if (!m_state.stages[s].texture) continue;
        const StageSetup &x = p.stages[s], &y = m_stages[s];
        if (!same(x.u, y.u) || !same(x.v, y.v) || x.view.texels != y.view.texels || x.sample != y.sample) return false;
    }
    return true;
}

// Triangles (a, b, c) and (a, c, d). Where both set up the same shading, the two parts of each
// row are shaded as one span; the pixels and the order they are written in stay those of the
// two triangles drawn one after the other.
void Rasterizer::drawQuad(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d) {
    if (m_target.pendingFill && !m_target.pendingFill->fillPending()) m_target.pendingFill = nullptr;
    const ScreenVertex* first[3] = {&a, &b, &c};
    const ScreenVertex* second[3] = {&a, &c, &d};
    Edges e1, e2;
    Basis b1, b2;
    const bool draws1 = prepareTriangle(first, e1, b1), draws2 = prepareTriangle(second, e2, b2);
    if (!draws1 || !draws2) {
        settleFill();
        if (draws1) {
            setupPrimitive(b1, first);
            shadeRows(e1);
        }
        if (draws2) {
            setupPrimitive(b2, second);
            shadeRows(e2);
        }
        return;
    }
    setupPrimitive(b2, second);
    PrimitiveSetup setup2;
    setup2.perspective = m_perspective;
    setup2.flatColour = m_flatColour;
    setup2.copiesTexels = m_copiesTexels;
    setup2.flat = m_flat;
    setup2.z = m_z;
    setup2.rhw = m_rhw;
    std::copy(std::begin(m_colour), std::end(m_colour), std::begin(setup2.colour));
    std::copy(std::begin(m_stages), std::begin(m_stages) + m_texturedStages, std::begin(setup2.stages));
    setupPrimitive(b1, first);
    if (!sameShading(setup2)) {
        settleFill();
        shadeRows(e1);
        setupPrimitive(b2, second);
        shadeRows(e2);
        return;
    }
    const ScreenVertex* corners[4] = {&a, &b, &c, &d};
    if (g_spanShortcuts && shadeRectangle(corners)) return;
    settleFill();
    for (int y = std::min(e1.yStart, e2.yStart), last = std::max(e1.yEnd, e2.yEnd); y <= last; ++y) {
        int xs1, xe1, xs2, xe2;
        const bool in1 = rowSpan(e1, y, xs1, xe1), in2 = rowSpan(e2, y, xs2, xe2);
        if (in1 && in2 && (xe1 + 1 == xs2 || xe2 + 1 == xs1)) {
            shadeSpan(y, std::min(xs1, xs2), std::max(xe1, xe2));
            continue;
        }
        if (in1) shadeSpan(y, xs1, xe1);
        if (in2) shadeSpan(y, xs2, xe2);
    }
}

// --- Lines -----------------------------------------------------------------------------------

// Steps along the major axis, one pixel per column (or row): the pixel nearest to the line at
// each centre, from the first endpoint's pixel up to the last one's (drawn only when the last
// pixel is enabled).
void Rasterizer::drawLine(const ScreenVertex& a, const ScreenVertex& b) {
    settleFill();
    const ScreenVertex* v[3] = {&a, &b, &b};
    if (!usable(a) || !usable(b)) return;
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0.0) return;

    Basis basis;
    basis.kx[1] = dx / length2;
    basis.kx[0] = -basis.kx[1];
    basis.ky[1] = dy / length2;
    basis.ky[0] = -basis.ky[1];
    basis.kx[2] = basis.ky[2] = 0.0;
    basis.x0 = a.x;
    basis.y0 = a.y;
    setupPrimitive(basis, v);

    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double start = xMajor ? a.x : a.y, end = xMajor ? b.x : b.y;
    const double other = xMajor ? a.y : a.x, slope = xMajor ? dy / dx : dx / dy;
    const std::int64_t first = floorToInt(start + 0.5), last = floorToInt(end + 0.5);
    const std::int64_t step = last >= first ? 1 : -1;
    const std::int64_t stop = m_state.lastPixel ? last + step : last;
    const ClipRect& clip = m_state.clip;
    for (std::int64_t major = first; major != stop; major += step) {
        const double minor = other + (static_cast<double>(major) - start) * slope;
        const std::int64_t m = floorToInt(minor + 0.5);
        const std::int64_t px = xMajor ? major : m, py = xMajor ? m : major;
        if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
        shadeChunk(static_cast<int>(py), static_cast<int>(px), 1);
    }
}

// --- Pixels ----------------------------------------------------------------------------------

// 16.16 texel positions of a row's first pixel and their steps, when the mapping is affine.
[[gnu::always_inline]] inline Rasterizer::AffineRow Rasterizer::affineRow(const StageSetup& ss, int x, int y) {
    const double u0 = ss.u.at(x, y) * ss.scaleU, v0 = ss.v.at(x, y) * ss.scaleV;
    AffineRow r;
    r.su = ss.stepU;
    r.sv = ss.stepV;
    r.bu = floorToInt(u0 + 0.5) + ss.offset;
    r.bv = floorToInt(v0 + 0.5) + ss.offset;
    return r;
}

// The texels of n pixels mapped one to one along a row of the level (images drawn at their
// size, filtering weights zero), or none.
[[gnu::always_inline]] inline const std::uint32_t* Rasterizer::oneToOne(const StageSetup& ss, const AffineRow& r,
                                                                        int n) {
    const std::int64_t first = r.bu >> 16, row = r.bv >> 16;
    if (r.su == 65536 && r.sv == 0 && ((r.bu | r.bv) & 0xFF00) == 0 && first >= 0 && first + n <= ss.view.width &&
        row >= 0 && row < ss.view.height)
        return ss.view.texels + row * ss.view.pitch + first;
    return nullptr;
}

void Rasterizer::shadeSpan(int y, int x0, int x1) {
    switch (m_spans) {
        case SpanKind::kCopy:
            copyRow(y, x0, x1);
            return;
        case SpanKind::kTexture:
            textureRow(y, x0, x1, true);
            return;
        case SpanKind::kTextureWrite:
            textureRow(y, x0, x1, false);
            return;
        case SpanKind::kGeneral:
            break;
    }
    for (int x = x0; x <= x1; x += kChunk) shadeChunk(y, x, std::min(kChunk, x1 - x + 1));
}

// The texels of row y's pixels x0..x1 when every chunk of the row maps one to one onto one
// run of texels, or none; decided from the first and the last chunk. The exact positions are
// affine in x, so each chunk's lies between the two ends' (which are one texel a pixel apart);
// the worked-out ones stray from them by far less than a 65536th of a texel while the terms
// stay below 2^40 of those, so ends at least two such steps inside the band of zero weights
// leave every chunk inside it too.
const std::uint32_t* Rasterizer::oneToOneRow(const StageSetup& ss, int y, int x0, int x1) {
    const int last = x0 + (x1 - x0) / kChunk * kChunk;  // the last chunk's first pixel
    const AffineRow first = affineRow(ss, x0, y);
    const std::uint32_t* texels = oneToOne(ss, first, std::min(kChunk, x1 - x0 + 1));
    if (!texels || last == x0) return texels;
    const AffineRow end = affineRow(ss, last, y);
    if (!oneToOne(ss, end, x1 - last + 1) || (end.bu >> 16) != (first.bu >> 16) + (last - x0) ||
        (end.bv >> 16) != (first.bv >> 16))
        return nullptr;
    auto inside = [](std::int64_t p) { return (p & 0xFFFF) >= 2 && (p & 0xFFFF) <= 253; };
    auto small = [&](const Plane& p, double scale) {
        const double terms =
            std::fabs(p.a) + std::fabs(p.dx) * std::max(std::abs(x0), std::abs(last)) + std::fabs(p.dy) * std::abs(y);
        return terms * scale < 0x1p40;
    };
    if (!inside(first.bu) || !inside(end.bu) || !inside(first.bv) || !inside(end.bv) || !small(ss.u, ss.scaleU) ||
        !small(ss.v, ss.scaleV))
        return nullptr;
    return texels;
}

// The chunks of an opaque image's span that map one to one, copied in runs; the others shaded.
void Rasterizer::copyRow(int y, int x0, int x1) {
    std::uint32_t* row = m_target.colour + static_cast<std::ptrdiff_t>(y) * m_target.colourPitch;
    const StageSetup& ss = m_stages[0];
    const std::uint32_t* run = nullptr;  // texels of the run being gathered, from pixel runStart on
    int runStart = x0, runLength = 0;
    auto flush = [&] {
        if (runLength > 0) std::memcpy(row + runStart, run, sizeof(std::uint32_t) * runLength);
        runLength = 0;
    };
    if (const std::uint32_t* whole = oneToOneRow(ss, y, x0, x1)) {
        std::memcpy(row + x0, whole, sizeof(std::uint32_t) * static_cast<std::size_t>(x1 - x0 + 1));
        return;
    }
    for (int x = x0; x <= x1; x += kChunk) {
        const int n = std::min(kChunk, x1 - x + 1);
        const std::uint32_t* same = oneToOne(ss, affineRow(ss, x, y), n);
        if (same && runLength > 0 && same == run + runLength) {
            runLength += n;
            continue;
        }
        flush();
        if (same) {
            run = same;
            runStart = x;
            runLength = n;
        } else {
            if (m_fillDropped) std::fill(row + x, row + x + n, m_droppedFill);
            shadeChunk(y, x, n);
        }
    }
    flush();
}

// One texture times a flat colour over a span, written or blended over by its alpha (with the
// alpha test folded into the blend): the steps of shadeChunk this case takes.
void Rasterizer::textureRow(int y, int x0, int x1, bool blendOver) {
    const PipelineState& st = m_state;
    const StageSetup& ss = m_stages[0];
    const PixelRoutines& routines = pixelRoutines();
    std::uint32_t* row = m_target.colour + static_cast<std::ptrdiff_t>(y) * m_target.colourPitch;
    const std::uint32_t forcedAlpha = m_target.keepsAlpha ? 0u : 0xFF000000u;
    const std::uint8_t func = st.alphaTest ? st.alphaFunc : static_cast<std::uint8_t>(D3DCMP_ALWAYS);
    std::uint32_t sampled[kChunk], tinted[kChunk];
    for (int x = x0; x <= x1; x += kChunk) {
        const int n = std::min(kChunk, x1 - x + 1);
        const AffineRow r = affineRow(ss, x, y);
        const std::uint32_t* texels = oneToOne(ss, r, n);
        if (!texels && ss.linear) {
            // Filtered, tinted and written in one pass.
            routines.textureLinearRows(ss.view, r.bu, r.su, &r.bv, r.sv, 1, m_flat, row + x, 0, n, forcedAlpha,
                                       blendOver, func, st.alphaRef, ss.sample);
            continue;
        }
        if (!texels) {
            std::int64_t qu[kChunk], qv[kChunk];
            for (int i = 0; i < n; ++i) {
                qu[i] = r.bu + r.su * i;
                qv[i] = r.bv + r.sv * i;
            }
            routines.samplePoints(ss.view, qu, qv, sampled, n);
            texels = sampled;
        }
        if (m_flat != 0xFFFFFFFFu) {
            routines.modulateBy(texels, m_flat, tinted, n);
            texels = tinted;
        }
        std::uint32_t* dst = row + x;
        if (blendOver) {
            routines.blendAlphaSpan(texels, dst, m_liveChunk, n, forcedAlpha, func, st.alphaRef);
        } else {
            for (int i = 0; i < n; ++i) dst[i] = texels[i] | forcedAlpha;
        }
    }
}

// textureRow over the rows top..bottom of a rectangle. Where a chunk's texel positions differ
// from row to row only in v (u is the same on its first and last rows, so on every row between:
// the worked-out u is monotonic in y) and none of its rows maps one to one, the chunk's rows are
// filtered together, their columns worked out once; other chunks go row by row.
void Rasterizer::textureRect(int top, int bottom, int x0, int x1, bool blendOver) {
    const StageSetup& ss = m_stages[0];
    if (!ss.linear || ss.stepV != 0 || top == bottom) {
        for (int y = top; y <= bottom; ++y) textureRow(y, x0, x1, blendOver);
        return;
    }
    const PipelineState& st = m_state;
    const std::uint32_t forcedAlpha = m_target.keepsAlpha ? 0u : 0xFF000000u;
    const std::uint8_t func = st.alphaTest ? st.alphaFunc : static_cast<std::uint8_t>(D3DCMP_ALWAYS);
    for (int x = x0; x <= x1; x += kChunk) {
        const int n = std::min(kChunk, x1 - x + 1);
        const AffineRow first = affineRow(ss, x, top), last = affineRow(ss, x, bottom);
        if (first.bu != last.bu || (first.su == 65536 && (first.bu & 0xFF00) == 0)) {
            for (int y = top; y <= bottom; ++y) textureRow(y, x, x + n - 1, blendOver);
            continue;
        }
        std::int64_t bv[kChunk];
        for (int y = top; y <= bottom; y += kChunk) {
            const int rows = std::min(kChunk, bottom - y + 1);
            for (int k = 0; k < rows; ++k) bv[k] = affineRow(ss, x, y + k).bv;
            pixelRoutines().textureLinearRows(
                ss.view, first.bu, first.su, bv, first.sv, rows, m_flat,
                m_target.colour + static_cast<std::ptrdiff_t>(y) * m_target.colourPitch + x, m_target.colourPitch, n,
                forcedAlpha, blendOver, func, st.alphaRef, ss.sample);
        }
    }
}

// The colours of a chunk's pixels after the texture stages, in one of `b`'s buffers (or a
// per-draw constant).
const std::uint32_t* Rasterizer::combine(int y, int x, int n, ChunkBuffers& b) {
    const PipelineState& st = m_state;
    // 1/w per pixel for perspective-correct attributes.
    float w[kChunk];
    if (m_perspective && (!m_flatColour || m_texturedStages > 0))
        pixelRoutines().reciprocals(m_rhw.at(x, y), m_rhw.dx, w, n);

    // Diffuse colour.
    std::uint32_t* diffuse = b.diffuse;
    const bool textureTimesFlat = m_textureTimesDiffuse && m_flatColour;
    if (textureTimesFlat) {
        // not read
    } else if (m_flatColour) {
        pixelRoutines().fill(diffuse, static_cast<std::size_t>(n), m_flat);
    } else if (!m_perspective) {
        std::int32_t c[4], dc[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = static_cast<std::int32_t>(clampSafe(m_colour[k].at(x, y), -1.0, 256.0) * 65536.0);
            dc[k] = static_cast<std::int32_t>(clampSafe(m_colour[k].dx, -256.0, 256.0) * 65536.0);
        }
        for (int i = 0; i < n; ++i) {
            diffuse[i] = (clampChannel((c[3] + dc[3] * i + 32768) >> 16) << 24) |
                         (clampChannel((c[0] + dc[0] * i + 32768) >> 16) << 16) |
                         (clampChannel((c[1] + dc[1] * i + 32768) >> 16) << 8) |
                         clampChannel((c[2] + dc[2] * i + 32768) >> 16);
        }
    } else {
        const double c[4] = {m_colour[0].at(x, y), m_colour[1].at(x, y), m_colour[2].at(x, y), m_colour[3].at(x, y)};
        const double dc[4] = {m_colour[0].dx, m_colour[1].dx, m_colour[2].dx, m_colour[3].dx};
        pixelRoutines().perspectiveColours(c, dc, w, diffuse, n);
    }

    // Texels of every stage that samples.
    auto& texels = b.texels;
    for (int s = 0; s < m_texturedStages; ++s) {
        if (!st.stages[s].texture) continue;
        StageSetup& ss = m_stages[s];
        std::int64_t qu[kChunk], qv[kChunk];
        if (!m_perspective) {
            const AffineRow r = affineRow(ss, x, y);
            const std::int64_t su = r.su, sv = r.sv, bu = r.bu, bv = r.bv;
            if (const std::uint32_t* same = oneToOne(ss, r, n)) {
                std::memcpy(texels[s], same, sizeof(std::uint32_t) * n);
                continue;
            }
            if (ss.linear) {
                pixelRoutines().sampleLinearRow(ss.view, bu, su, bv, sv, texels[s], n, ss.sample);
                continue;
            }
            for (int i = 0; i < n; ++i) {
                qu[i] = bu + su * i;
                qv[i] = bv + sv * i;
            }
        } else {
            pixelRoutines().texelPositions(ss.u.at(x, y), ss.u.dx, w, ss.scaleU, ss.offset, qu, n);
            pixelRoutines().texelPositions(ss.v.at(x, y), ss.v.dx, w, ss.scaleV, ss.offset, qv, n);
        }
        if (ss.linear) pixelRoutines().sampleLinear(ss.view, qu, qv, texels[s], n, ss.sample);
        else pixelRoutines().samplePoints(ss.view, qu, qv, texels[s], n);
    }

    // Texture stages. A stage whose result is one of its arguments (a selection, or a
    // modulation by constant white) passes that argument on without copying it.
    std::uint32_t *bufferA = b.bufferA, *bufferB = b.bufferB;
    auto& scratch = b.scratch;
    const std::uint32_t* current = diffuse;
    if (textureTimesFlat) {
        current = texels[0];
        if (m_flat != 0xFFFFFFFFu) {
            pixelRoutines().modulateBy(texels[0], m_flat, bufferA, n);
            current = bufferA;
        }
    }
    for (int s = 0; s < st.stageCount && !textureTimesFlat; ++s) {
        const StageState& stage = st.stages[s];
        auto argument = [&](std::uint8_t arg, std::uint32_t* tmp) -> const std::uint32_t* {
            const std::uint32_t* source;
            switch (arg & D3DTA_SELECTMASK) {
                case D3DTA_DIFFUSE:
                    source = diffuse;
                    break;
                case D3DTA_CURRENT:
                    source = current;
                    break;
                case D3DTA_TEXTURE:
                    source = stage.texture ? texels[s] : m_blackChunk;
                    break;
                case D3DTA_TFACTOR:
                    source = m_factorChunk;
                    break;
                default:
                    source = m_blackChunk;
                    break;
            }
            return modified(source, arg, tmp, n);
        };
        // Whether an argument is the same for every pixel and all ones in `mask`.
        auto ones = [&](std::uint8_t arg, std::uint32_t mask) {
            if (arg & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) return false;
            switch (arg & D3DTA_SELECTMASK) {
                case D3DTA_DIFFUSE:
                    return m_flatColour && (m_flat & mask) == mask;
                case D3DTA_CURRENT:
                    return current == diffuse && m_flatColour && (m_flat & mask) == mask;
                case D3DTA_TFACTOR:
                    return (st.textureFactor & mask) == mask;
                default:
                    return false;
            }
        };
        auto white = [&](std::uint8_t arg) { return ones(arg, 0x00FFFFFFu); };
        auto opaque = [&](std::uint8_t arg) { return ones(arg, 0xFF000000u); };
        const std::uint32_t* c1 = argument(stage.colourArg1, scratch[0]);
        const std::uint32_t* c2 = argument(stage.colourArg2, scratch[1]);
        const std::uint32_t* a1 = argument(stage.alphaArg1, scratch[2]);
        const std::uint32_t* a2 = argument(stage.alphaArg2, scratch[3]);

        const std::uint32_t* colourFrom = nullptr;  // the result's colour is this argument's
        switch (stage.colourOp) {
            case D3DTOP_SELECTARG2:
                colourFrom = c2;
                break;
            case D3DTOP_MODULATE:
                colourFrom = white(stage.colourArg2) ? c1 : white(stage.colourArg1) ? c2 : nullptr;
                break;
            default:
                colourFrom = c1;
                break;  // SELECTARG1
        }
        const std::uint32_t* alphaFrom = nullptr;
        switch (stage.alphaOp) {
            case D3DTOP_SELECTARG1:
                alphaFrom = a1;
                break;
            case D3DTOP_SELECTARG2:
                alphaFrom = a2;
                break;
            case D3DTOP_MODULATE:
                alphaFrom = opaque(stage.alphaArg2) ? a1 : opaque(stage.alphaArg1) ? a2 : nullptr;
                break;
            default:
                alphaFrom = current;
                break;  // disabled: alpha passes through
        }
        if (colourFrom && colourFrom == alphaFrom) {
            current = colourFrom;
            continue;
        }
        std::uint32_t* next = (current == bufferA) ? bufferB : bufferA;
        const PixelRoutines& routines = pixelRoutines();
        // A modulated colour comes with its arguments' alphas modulated, which stand when the
        // alpha modulates the same arguments.
        const std::uint32_t* colours = colourFrom;
        if (!colourFrom) {
            routines.modulate(c1, c2, next, n);
            colours = next;
        }
        if (alphaFrom) {
            routines.mergeAlpha(colours, alphaFrom, next, n);
        } else if (colourFrom || a1 != c1 || a2 != c2) {
            for (int i = 0; i < n; ++i) next[i] = (colours[i] & 0x00FFFFFFu) | mul255(a1[i] >> 24, a2[i] >> 24) << 24;
        }
        current = next;
    }
    return current;
}

void Rasterizer::shadeChunk(int y, int x, int n) {
    const PipelineState& st = m_state;
    std::uint32_t* dst = m_target.colour + static_cast<std::ptrdiff_t>(y) * m_target.colourPitch + x;
    float* depth = m_target.depth ? m_target.depth + static_cast<std::ptrdiff_t>(y) * m_target.depthPitch + x : nullptr;
    const bool depthTest = depth && st.depthTest;
    const bool depthWrite = depth && st.depthWrite && st.depthTest;

    // An opaque image drawn at its size, untinted, over whatever is there: its texels are the
    // pixels.
    if (m_copiesTexels && !depthTest) {
        if (const std::uint32_t* same = oneToOne(m_stages[0], affineRow(m_stages[0], x, y), n)) {
            std::memcpy(dst, same, sizeof(std::uint32_t) * n);
            return;
        }
    }

    // A uniform colour passes the alpha test everywhere or nowhere.
    if (m_uniform && !m_uniformPasses) return;
    const bool alphaTest = st.alphaTest && !m_uniform;

    // Depth, and which pixels survive it. Without an alpha test every pixel that passes is
    // written, so its depth is written as it is tested.
    std::uint8_t live[kChunk];  // 1: the pixel is still written
    float z[kChunk];
    const bool depthWrittenFirst = depthWrite && !alphaTest;
    if (depthTest) {
        const int alive = depthWrittenFirst
                              ? pixelRoutines().depthTestWrite(m_z.at(x, y), m_z.dx, depth, st.depthFunc, z, live, n)
                              : pixelRoutines().depthTest(m_z.at(x, y), m_z.dx, depth, st.depthFunc, z, live, n);
        if (alive == 0) return;
    } else {
        std::memset(live, 1, static_cast<std::size_t>(n));
    }

    // The colours leaving the texture stages.
    ChunkBuffers buffers;
    const std::uint32_t* current = m_uniform ? m_uniformChunk : combine(y, x, n, buffers);

    // Alpha test; source-alpha blending without depth writes does it as it blends.
    const bool blendAlphaOver = st.blend && st.blendOp == D3DBLENDOP_ADD && st.srcBlend == D3DBLEND_SRCALPHA &&
                                st.destBlend == D3DBLEND_INVSRCALPHA;
    const bool testWhileBlending = blendAlphaOver && !depthWrite;
    if (alphaTest && !testWhileBlending) pixelRoutines().alphaTest(current, live, n, st.alphaFunc, st.alphaRef);

    if (depthWrite && !depthWrittenFirst) pixelRoutines().writeLiveDepth(z, depth, live, n);

    // Blending and the write.
    const std::uint32_t forcedAlpha = m_target.keepsAlpha ? 0u : 0xFF000000u;
    const bool plainWrite =
        !st.blend || (st.srcBlend == D3DBLEND_ONE && st.destBlend == D3DBLEND_ZERO && st.blendOp == D3DBLENDOP_ADD);
    // Blended over by an alpha of 255, the colour is written as it is.
    const bool opaqueOver = blendAlphaOver && m_uniform && (m_uniformChunk[0] >> 24) == 255;
    if (plainWrite || opaqueOver) {
        pixelRoutines().writeLive(current, forcedAlpha, dst, live, n);
    } else if (blendAlphaOver) {
        const bool test = alphaTest && testWhileBlending;
        pixelRoutines().blendAlphaSpan(current, dst, live, n, forcedAlpha,
                                       test ? st.alphaFunc : static_cast<std::uint8_t>(D3DCMP_ALWAYS), st.alphaRef);
    } else if (st.blendOp == D3DBLENDOP_ADD && st.srcBlend == D3DBLEND_SRCALPHA && st.destBlend == D3DBLEND_ONE) {
        pixelRoutines().blendAddSpan(current, dst, live, n, forcedAlpha);
    } else {
        for (int i = 0; i < n; ++i) {
            if (live[i]) dst[i] = blendGeneric(st, current[i], dst[i] | forcedAlpha) | forcedAlpha;
        }
    }
}

}  // namespace d3d9
