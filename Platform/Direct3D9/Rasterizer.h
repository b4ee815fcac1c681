// Scan conversion and the per-pixel fixed-function pipeline of the software device.
//
// Rules: pixel centres lie at integer coordinates; a triangle covers the pixels whose centres
// are inside it, a centre exactly on an edge belongs to the triangle only if the edge is a top
// or a left edge; positions are snapped to 1/256 pixel and edges are evaluated exactly in
// integers. Attributes are interpolated from the snapped positions, perspective-correct when
// the vertices' 1/w differ. Spans are processed in chunks of up to 64 pixels, each pipeline
// step running as one loop over the chunk; the choices (filters, operations, blend factors)
// are made once per chunk or per primitive, never per pixel through calls.
//
// One rasterizer belongs to one device; only the thread holding the device uses it.
#pragma once

#include "Direct3D9/Resources.h"

#include <cstdint>

namespace d3d9 {

constexpr int kMaxStages = 8;

// How the per-pixel loops that have vector forms run: one pixel at a time, 4 at a time with
// SSE2 or 8 at a time with AVX2. Every path gives the same pixels bit for bit. The best one the
// CPU and the build allow is chosen when the program starts (sanitizer builds and CPUs without
// SSE2 use the scalar one); tests switch between them.
enum class PixelPath { kScalar, kSse2, kAvx2 };
PixelPath bestPixelPath();
PixelPath pixelPath();
void setPixelPath(PixelPath path);  // falls back to the best path when this one cannot run

// Whether spans take their shortcuts (the default): rectangles shaded row by row without edge
// functions, opaque images copied, one tinted texture shaded through only the steps it needs,
// and a primitive whose pixels all leave the texture stages in one colour (a flat colour, or a
// texture of one texel value times it) shaded without 1/w, texels or a per-pixel alpha test.
// Off, every span runs every step of the pipeline; both give the same pixels.
void setSpanShortcuts(bool on);

// A vertex after transformation and the viewport: screen position, depth 0..1, 1/w, colours
// (red, green, blue, alpha, 0..255) and one texture coordinate pair per stage.
struct ScreenVertex {
    float x, y, z, rhw;
    float colour[4];
    float tex[kMaxStages][2];
};

struct RenderTarget {
    std::uint32_t* colour = nullptr;
    int colourPitch = 0;  // pixels
    float* depth = nullptr;  // none without a depth buffer
    int depthPitch = 0;
    int width = 0;
    int height = 0;
    bool keepsAlpha = false;  // A8R8G8B8; otherwise alpha reads as and is written as 255
    // The store whose whole-target fill is pending: made before the first pixel is written,
    // or dropped by a first opaque picture that covers every pixel. None when no fill waits.
    PixelStore* pendingFill = nullptr;
};

struct ClipRect {
    int left, top, right, bottom;  // right and bottom exclusive

    bool operator==(const ClipRect&) const = default;
};

struct SamplerState {
    std::uint8_t addressU = D3DTADDRESS_WRAP;
    std::uint8_t addressV = D3DTADDRESS_WRAP;
    std::uint8_t magFilter = D3DTEXF_POINT;
    std::uint8_t minFilter = D3DTEXF_POINT;
    std::uint8_t mipFilter = D3DTEXF_NONE;
    float lodBias = 0.0f;
    unsigned maxMipLevel = 0;  // most detailed level that may be used

    bool operator==(const SamplerState&) const = default;
};

struct StageState {
    std::uint8_t colourOp = D3DTOP_DISABLE;
    std::uint8_t colourArg1 = D3DTA_TEXTURE;
    std::uint8_t colourArg2 = D3DTA_CURRENT;
    std::uint8_t alphaOp = D3DTOP_DISABLE;
    std::uint8_t alphaArg1 = D3DTA_TEXTURE;
    std::uint8_t alphaArg2 = D3DTA_CURRENT;
    const Texture* texture = nullptr;  // none: texture arguments read opaque black
    SamplerState sampler;

    bool operator==(const StageState&) const = default;
};

struct PipelineState {
    int stageCount = 0;  // stages that run, in order
    StageState stages[kMaxStages];
    std::uint32_t textureFactor = 0xFFFFFFFFu;
    bool alphaTest = false;
    std::uint8_t alphaFunc = D3DCMP_ALWAYS;
    std::uint8_t alphaRef = 0;
    bool blend = false;
    std::uint8_t srcBlend = D3DBLEND_ONE;
    std::uint8_t destBlend = D3DBLEND_ZERO;
    std::uint8_t blendOp = D3DBLENDOP_ADD;
    bool depthTest = false;
    bool depthWrite = false;
    std::uint8_t depthFunc = D3DCMP_LESSEQUAL;
    std::uint8_t cull = D3DCULL_CCW;
    bool flatShading = false;
    bool lastPixel = true;
    ClipRect clip{0, 0, 0, 0};

    bool operator==(const PipelineState&) const = default;
};

class Rasterizer {
public:
    // Both hold until changed; the state's textures must outlive the primitives drawn with it.
    void setTarget(const RenderTarget& target) { m_target = target; }
    void setState(const PipelineState& state);

    // Culls by screen winding (clockwise on screen is front-facing), then fills.
    void drawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    // Triangles (a, b, c) and (a, c, d), as drawn one after the other.
    void drawQuad(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const ScreenVertex& d);
    void drawLine(const ScreenVertex& a, const ScreenVertex& b);

    static constexpr int kChunk = 64;

    // A linear function of the pixel centre: value = a + dx * x + dy * y.
    struct Plane {
        double a = 0, dx = 0, dy = 0;
        double at(double x, double y) const { return a + dx * x + dy * y; }
    };

    // Texture level chosen for a primitive and its addressing; the linear filter of that
    // addressing samples it at 16.16 texel positions (point sampling is a pixel routine).
    struct TexelView {
        const std::uint32_t* texels;
        int width, height, pitch;
        int maskU, maskV;  // size - 1 for powers of two, else -1
        bool clampU = false, clampV = false;  // addressing: clamped, else wrapped
    };
    using SampleFn = void (*)(const TexelView&, const std::int64_t* qu, const std::int64_t* qv, std::uint32_t* out,
                              int n);

private:
    // Coefficients that turn three vertex values into a plane (two for a line).
    struct Basis {
        double kx[3], ky[3];
        double x0, y0;
    };

    struct StageSetup {
        Plane u, v;  // texture coordinates (times 1/w when perspective)
        TexelView view;
        SampleFn sample;  // the linear filter, used when `linear`
        double scaleU, scaleV;  // texels per unit of u and v
        std::int64_t offset;  // 16.16 texel offset: -0.5 texel plus rounding for linear filtering
        std::int64_t stepU, stepV;  // 16.16 texel steps from one pixel of a row to the next (affine)
        bool linear;
        bool opaque;  // every texel of the level has alpha 255
        bool uniform;  // every texel of the level is the first
    };

    struct AffineRow {
        std::int64_t bu, su, bv, sv;
    };
    static AffineRow affineRow(const StageSetup& ss, int x, int y);
    static const std::uint32_t* oneToOne(const StageSetup& ss, const AffineRow& row, int n);
    static const std::uint32_t* oneToOneRow(const StageSetup& ss, int y, int x0, int x1);

    // A triangle's edge functions and the rows it may cover.
    struct Edges {
        std::int64_t A[3], B[3], C[3];
        int yStart, yEnd;
    };
    // How the spans of a primitive are shaded, settled once per primitive.
    enum class SpanKind {
        kGeneral,  // every step of the pipeline, chunk by chunk
        kCopy,  // an opaque image at its size, untinted, with nothing to test: its texels are copied
        kTexture,  // one texture times a flat colour with nothing to test but alpha, blended over by its alpha
        kTextureWrite,  // the same written as it is, with no alpha test
    };
    // What setupPrimitive sets, kept to compare two primitives.
    struct PrimitiveSetup {
        bool perspective, flatColour, copiesTexels;
        std::uint32_t flat;
        Plane z, rhw, colour[4];
        StageSetup stages[kMaxStages];
    };
    bool prepareTriangle(const ScreenVertex* v[3], Edges& e, Basis& basis) const;
    bool rowSpan(const Edges& e, int y, int& xs, int& xe) const;
    bool shadeRectangle(const ScreenVertex* v[4]);
    // Makes the target's pending fill, if any, before a pixel is written.
    void settleFill();
    void shadeRows(const Edges& e);
    bool sameShading(const PrimitiveSetup& other) const;

    void setupPrimitive(const Basis& basis, const ScreenVertex* v[3]);
    void chooseLevel(int stage, const ScreenVertex* v[3]);
    void shadeSpan(int y, int x0, int x1);
    void copyRow(int y, int x0, int x1);
    void textureRow(int y, int x0, int x1, bool blendOver);
    void textureRect(int top, int bottom, int x0, int x1, bool blendOver);
    void shadeChunk(int y, int x, int n);
    // Where a chunk's colours are made, from the diffuse colour and the texels on.
    struct ChunkBuffers {
        std::uint32_t diffuse[kChunk];
        std::uint32_t texels[kMaxStages][kChunk];
        std::uint32_t bufferA[kChunk], bufferB[kChunk];
        std::uint32_t scratch[4][kChunk];
    };
    const std::uint32_t* combine(int y, int x, int n, ChunkBuffers& buffers);

    RenderTarget m_target;
    // While a picture over the whole target is shaded in place of its pending fill: the fill's
    // value, for the pixels that are shaded rather than copied.
    bool m_fillDropped = false;
    std::uint32_t m_droppedFill = 0;
    PipelineState m_state;
    int m_texturedStages = 0;  // stages 0 .. m_texturedStages-1 may sample
    bool m_textureTimesDiffuse = false;

    // Per primitive.
    bool m_perspective = false;
    bool m_flatColour = false;
    bool m_copiesTexels = false;  // pixels mapped one to one take the texels as they are
    SpanKind m_spans = SpanKind::kGeneral;
    std::uint32_t m_flat = 0;
    // Every pixel leaves the texture stages in one colour, m_uniformChunk's, which passes the
    // alpha test or not.
    bool m_uniform = false;
    bool m_uniformPasses = false;
    std::uint32_t m_uniformChunk[kChunk] = {};
    Plane m_z, m_rhw;
    Plane m_colour[4];
    StageSetup m_stages[kMaxStages];

    // Per draw constants the combiner reads.
    std::uint32_t m_factorChunk[kChunk];
    std::uint32_t m_blackChunk[kChunk];
    std::uint8_t m_liveChunk[kChunk];  // every pixel written
};

// The scalar linear filter for the addressing modes (D3DTADDRESS values) of a stage.
Rasterizer::SampleFn linearSampler(std::uint8_t addressU, std::uint8_t addressV);

}  // namespace d3d9
