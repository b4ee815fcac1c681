/*
 * Turns vertices from the input streams into lit screen vertices and passes clipped triangles,
 * quads and lines to the rasterizer. configure comes first: it stores the setup and works out the
 * matrices and camera-space lights once, so that process does only per-vertex work. process writes
 * a clip position, colour, texture coordinates and an outcode for each vertex. The draw methods
 * read the outcodes to pass a primitive on, drop it or clip it, and they still use the viewport
 * and stage count of the current setup, so that setup must match the one the vertices were
 * processed with.
 */
#include "Direct3D9/VertexPipeline.h"

#include "Direct3D9/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9 {

namespace {

// Leaving this margin spares most clipping at the viewport's sides. With a 640-wide viewport at X
// 0, screen x can then range from -4800 to 5440, which the rasterizer has to cope with.
constexpr float kGuardBand = 16.0f;  // clip-space x and y are kept within +-16 w
// Keeps the division by w in toScreen away from zero.
constexpr float kMinW = 1e-6f;
constexpr int kPlaneCount = 7;

// Points are row vectors, so the product applies a first and then b. The output must not overlap
// the inputs, which are read while it is written.
void multiply(const D3DMATRIX& a, const D3DMATRIX& b, float out[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
        }
    }
}

void multiply(const float a[4][4], const D3DMATRIX& b, float out[4][4]) {
    D3DMATRIX m;
    std::memcpy(m.m, a, sizeof m.m);
    multiply(m, b, out);
}

void transformPoint(const float p[3], const float m[4][4], float out[4]) {
    // Takes the point's w as 1, so row 3 of the matrix is added as the translation.
    for (int c = 0; c < 4; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
}

void normalise(float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of turning into NaN; a missing normal depends on this.
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Clamps into [0, 1]; NaN gives 0.
float unit(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

// Zero or more means inside. Each distance is linear in the clip coordinates, which lets the
// clippers find a crossing from the two end distances alone. The plane number is also the bit
// number in an outcode.
float planeDistance(int plane, const float c[4]) {
    switch (plane) {
        case 0:
            return c[2];  // near
        case 1:
            return c[3] - c[2];  // far
        case 2:
            return c[0] + kGuardBand * c[3];  // guard band
        case 3:
            return kGuardBand * c[3] - c[0];
        case 4:
            return c[1] + kGuardBand * c[3];
        case 5:
            return kGuardBand * c[3] - c[1];
        default:
            return c[3] - kMinW;  // in front of the eye
    }
}

void toColour(const D3DCOLORVALUE& c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Interpolates everything a processed vertex carries, at t from a to b.
void interpolate(const ProcessedVertex& a, const ProcessedVertex& b, float t, int stages, ProcessedVertex& out) {
    // Clip positions are blended before the divide by w, where attributes are still linear. The
    // screen position and outcode are not set, so toScreen must run on the result.
    for (int i = 0; i < 4; ++i) out.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    for (int i = 0; i < 4; ++i)
        out.screen.colour[i] = a.screen.colour[i] + (b.screen.colour[i] - a.screen.colour[i]) * t;
    for (int s = 0; s < stages; ++s) {
        for (int k = 0; k < 2; ++k)
            out.screen.tex[s][k] = a.screen.tex[s][k] + (b.screen.tex[s][k] - a.screen.tex[s][k]) * t;
    }
}

}  // namespace

void VertexPipeline::configure(const TransformSetup& setup, const InputLayout& layout) {
    m_setup = setup;
    m_layout = layout;
    m_needCameraSpace = m_needNormal = false;
    m_lights.clear();
    // Pretransformed vertices use no matrices or lights, so the old matrices stay in place and
    // process must not read them for such layouts.
    if (layout.pretransformed) return;

    float worldView[4][4];
    multiply(setup.world, setup.view, worldView);
    std::memcpy(m_worldView, worldView, sizeof worldView);
    multiply(worldView, setup.projection, m_worldViewProjection);

    // Normals go through the inverse transpose of the world-view matrix.
    const float(&a)[4][4] = m_worldView;
    // Determinant of the upper-left 3x3 part; translation does not affect normals.
    const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                      a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                      a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (std::fabs(det) > 1e-20f) {
        // (A^-1)^T is the cofactor matrix divided by the determinant.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Cyclic indices give each cofactor its sign without a separate factor. For a
                // scale of (2, 1, 1) the determinant is 2 and the diagonal becomes 0.5, 1, 1,
                // which keeps normals perpendicular to stretched surfaces.
                const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                m_normalMatrix[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
            }
        }
    } else {
        // A flattened world-view matrix has no usable inverse, so the matrix itself stands in and
        // the division by a tiny determinant is avoided.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m_normalMatrix[r][c] = a[r][c];
    }

    bool sphereMap = false;
    for (int s = 0; s < setup.stageCount; ++s) {
        // The high word selects how coordinates are generated; the low word is the index of the
        // vertex's coordinate set.
        const DWORD generation = setup.texCoordIndex[s] & 0xFFFF0000u;
        if (generation == D3DTSS_TCI_SPHEREMAP) {
            sphereMap = true;
        } else if (generation != D3DTSS_TCI_PASSTHRU) {
            D3D9_LOG_ONCE("texture coordinate generation 0x%x is not supported; coordinates are 0", generation);
        }
    }
    m_needCameraSpace = setup.lighting || sphereMap;
    // Without a vertex normal, process leaves it at zero: lights then add no diffuse part, though
    // their ambient part still counts.
    m_needNormal = m_needCameraSpace && layout.normal.present();

    if (setup.lighting) {
        const D3DMATRIX& view = setup.view;
        for (const D3DLIGHT9& l : setup.lights) {
            CameraLight cl;
            cl.light = l;
            const float p[3] = {l.Position.x, l.Position.y, l.Position.z};
            float pv[4];
            float viewM[4][4];
            std::memcpy(viewM, view.m, sizeof viewM);
            transformPoint(p, viewM, pv);
            std::copy(pv, pv + 3, cl.position);
            const float d[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            // Leaves out row 3 of the view matrix, because a direction must turn with the camera
            // but not move with it.
            for (int c = 0; c < 3; ++c)
                cl.direction[c] = d[0] * view.m[0][c] + d[1] * view.m[1][c] + d[2] * view.m[2][c];
            normalise(cl.direction);
            // Storing cosines lets light() compare them with a dot product instead of computing an
            // angle for each vertex.
            cl.cosHalfTheta = std::cos(l.Theta * 0.5f);
            cl.cosHalfPhi = std::cos(l.Phi * 0.5f);
            m_lights.push_back(cl);
        }
    }
}

unsigned VertexPipeline::outcode(const float clip[4]) const {
    unsigned code = 0;
    for (int p = 0; p < kPlaneCount; ++p) {
        // Clip position (0, 0, -1, 2) fails only the near plane and gives code 1.
        if (!(planeDistance(p, clip) >= 0.0f)) code |= 1u << p;  // NaN counts as outside
    }
    return code;
}

// Needs w above zero, which callers check through the outcode or directly. y is flipped because
// screen rows run downwards. For a 640x480 viewport at the origin, clip (1, 1, 1, 2) gives rhw
// 0.5, x 480 and y 120.
void VertexPipeline::toScreen(const float clip[4], ScreenVertex& s) const {
    const D3DVIEWPORT9& vp = m_setup.viewport;
    const float rhw = 1.0f / clip[3];
    s.x = static_cast<float>(vp.X) + (1.0f + clip[0] * rhw) * static_cast<float>(vp.Width) * 0.5f;
    s.y = static_cast<float>(vp.Y) + (1.0f - clip[1] * rhw) * static_cast<float>(vp.Height) * 0.5f;
    s.z = vp.MinZ + clip[2] * rhw * (vp.MaxZ - vp.MinZ);
    s.rhw = rhw;
}

// Computes a vertex colour in 0..255 from camera-space inputs. The normal is used at the length
// given, so its length scales the diffuse part.
void VertexPipeline::light(const float position[3], const float normal[3], const float vertexDiffuse[4],
                           bool hasDiffuse, const float vertexSpecular[4], bool hasSpecular, float out[4]) const {
    const TransformSetup& st = m_setup;
    auto source = [&](DWORD which, const D3DCOLORVALUE& material, float c[4]) {
        // A vertex colour counts only if the setup allows it and the vertex has one; otherwise the
        // material's colour is used, even when a vertex colour was asked for.
        if (st.colourVertex && which == D3DMCS_COLOR1 && hasDiffuse) {
            std::copy(vertexDiffuse, vertexDiffuse + 4, c);
        } else if (st.colourVertex && which == D3DMCS_COLOR2 && hasSpecular) {
            std::copy(vertexSpecular, vertexSpecular + 4, c);
        } else {
            toColour(material, c);
        }
    };
    float md[4], ma[4], me[4];
    source(st.diffuseSource, st.material.Diffuse, md);
    source(st.ambientSource, st.material.Ambient, ma);
    source(st.emissiveSource, st.material.Emissive, me);

    const float ga[3] = {static_cast<float>((st.ambient >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((st.ambient >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(st.ambient & 0xFF) / 255.0f};
    float ambient[3] = {ga[0], ga[1], ga[2]};
    float diffuse[3] = {0, 0, 0};
    for (const CameraLight& cl : m_lights) {
        const D3DLIGHT9& l = cl.light;
        float toLight[3];
        float attenuation = 1.0f;
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            for (int c = 0; c < 3; ++c) toLight[c] = -cl.direction[c];
        } else {
            for (int c = 0; c < 3; ++c) toLight[c] = cl.position[c] - position[c];
            const float distance = std::sqrt(dot(toLight, toLight));
            // Beyond its range a light adds nothing, not even ambient. Directional lights skip
            // this whole branch and keep an attenuation of 1.
            if (distance > l.Range) continue;
            const float denominator = l.Attenuation0 + l.Attenuation1 * distance + l.Attenuation2 * distance * distance;
            // With factors 1, 0.1 and 0, a distance of 10 gives 1 / 2 = 0.5. If all factors are
            // zero the light is not weakened, and nothing is divided by zero.
            attenuation = denominator > 0.0f ? 1.0f / denominator : 1.0f;
            normalise(toLight);
            if (l.Type == D3DLIGHT_SPOT) {
                // Cosine of the angle between the spot's axis and the ray to the vertex. The sign
                // is turned because toLight points back at the light. A larger value means nearer
                // the axis.
                const float rho = -dot(toLight, cl.direction);
                if (rho <= cl.cosHalfPhi) {
                    continue;
                } else if (rho <= cl.cosHalfTheta) {
                    const float span = cl.cosHalfTheta - cl.cosHalfPhi;
                    // Fades from 1 at the inner cone to 0 at the outer one. With cosines 0.9 and
                    // 0.5, rho 0.7 gives t = 0.5, and a falloff of 2 then makes it 0.25.
                    const float t = span > 0.0f ? (rho - cl.cosHalfPhi) / span : 1.0f;
                    attenuation *= l.Falloff == 1.0f ? t : std::pow(t, l.Falloff);
                }
            }
        }
        ambient[0] += attenuation * l.Ambient.r;
        ambient[1] += attenuation * l.Ambient.g;
        ambient[2] += attenuation * l.Ambient.b;
        // Surfaces turned away would give a negative value and darken what other lights add, so it
        // stops at zero.
        const float lambert = std::max(0.0f, dot(normal, toLight)) * attenuation;
        diffuse[0] += lambert * l.Diffuse.r;
        diffuse[1] += lambert * l.Diffuse.g;
        diffuse[2] += lambert * l.Diffuse.b;
    }
    // Clamped only after all lights are summed, so the order of the lights does not lead to early
    // saturation.
    for (int c = 0; c < 3; ++c) out[c] = unit(me[c] + ma[c] * ambient[c] + md[c] * diffuse[c]) * 255.0f;
    // Alpha comes from the diffuse source alone; lights do not change it.
    out[3] = unit(md[3]) * 255.0f;
}

// Writes vertex first + k to out[k]. The layout must have a position, since its stream number
// indexes sources without a test, and the streams must cover the whole range of vertices.
void VertexPipeline::process(const VertexSource* sources, UINT first, UINT count, ProcessedVertex* out) {
    const InputLayout& layout = m_layout;
    auto element = [&](const InputElement& e, UINT index) {
        const VertexSource& src = sources[e.stream];
        // Widened before the multiplication so that a 64-bit build does not cut index times stride
        // to 32 bits.
        return src.data + static_cast<std::size_t>(index) * src.stride + e.offset;
    };
    for (UINT k = 0; k < count; ++k) {
        const UINT index = first + k;
        ProcessedVertex& pv = out[k];
        ScreenVertex& sv = pv.screen;

        float position[4];
        readElement(element(layout.position, index), layout.position.type, position);

        // Vertices without colours count as opaque white with no specular.
        float diffuse[4] = {1, 1, 1, 1}, specular[4] = {0, 0, 0, 0};
        if (layout.diffuse.present()) readElement(element(layout.diffuse, index), layout.diffuse.type, diffuse);
        if (layout.specular.present()) readElement(element(layout.specular, index), layout.specular.type, specular);

        float cameraPosition[4] = {0, 0, 0, 1};
        float normal[3] = {0, 0, 0};
        if (m_needCameraSpace) {
            transformPoint(position, m_worldView, cameraPosition);
            if (m_needNormal) {
                float n[4];
                readElement(element(layout.normal, index), layout.normal.type, n);
                for (int c = 0; c < 3; ++c) {
                    normal[c] = n[0] * m_normalMatrix[0][c] + n[1] * m_normalMatrix[1][c] + n[2] * m_normalMatrix[2][c];
                }
                // With lighting on, normals keep the length the matrix gives them unless
                // normalising is asked for: a uniform scale of 2 halves them and so halves the
                // diffuse light.
                if (m_setup.normalizeNormals || !m_setup.lighting) normalise(normal);
            }
        }

        if (m_setup.lighting && !layout.pretransformed) {
            light(cameraPosition, normal, diffuse, layout.diffuse.present(), specular, layout.specular.present(),
                  sv.colour);
        } else {
            for (int c = 0; c < 4; ++c) sv.colour[c] = unit(diffuse[c]) * 255.0f;
        }

        for (int s = 0; s < m_setup.stageCount; ++s) {
            const DWORD tci = m_setup.texCoordIndex[s];
            const DWORD set = tci & 0xFFFFu, generation = tci & 0xFFFF0000u;
            float* t = sv.tex[s];
            // This stays the result for a missing coordinate set or an unsupported kind of
            // generation.
            t[0] = t[1] = 0.0f;
            if (generation == D3DTSS_TCI_PASSTHRU) {
                if (set < static_cast<DWORD>(kMaxTexCoordSets) && layout.texCoords[set].present()) {
                    float tc[4];
                    readElement(element(layout.texCoords[set], index), layout.texCoords[set].type, tc);
                    t[0] = tc[0];
                    t[1] = tc[1];
                }
            } else if (generation == D3DTSS_TCI_SPHEREMAP && !layout.pretransformed) {
                // Reflection of the eye vector about the normal, mapped onto the sphere image.
                float n[3] = {normal[0], normal[1], normal[2]};
                normalise(n);
                // Without a local viewer every vertex shares this one eye vector, so only the
                // normal moves the coordinates.
                float e[3] = {0, 0, 1};
                if (m_setup.localViewer) {
                    std::copy(cameraPosition, cameraPosition + 3, e);
                    normalise(e);
                }
                const float d = 2.0f * dot(n, e);
                const float r[3] = {e[0] - d * n[0], e[1] - d * n[1], e[2] - d * n[2]};
                // Twice the distance from r to (0, 0, 1). With e = (0, 0, 1), normal (0.6, 0,
                // -0.8) gives r = (0.96, 0, -0.28), m = 3.2 and coordinates (0.8, 0.5), while a
                // normal of (0, 0, -1) lands in the centre.
                const float m = 2.0f * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] - 1.0f) * (r[2] - 1.0f));
                // m is zero when r equals (0, 0, 1), as happens for a zero normal without a local
                // viewer. The centre is used rather than dividing by zero.
                if (m > 1e-6f) {
                    t[0] = r[0] / m + 0.5f;
                    t[1] = -r[1] / m + 0.5f;
                } else {
                    t[0] = t[1] = 0.5f;
                }
            }
        }

        if (layout.pretransformed) {
            sv.x = position[0];
            sv.y = position[1];
            sv.z = position[2];
            sv.rhw = position[3];
            // Marks the vertex as inside all planes, so the draw methods pass its screen position
            // on without clipping.
            pv.outcode = 0;
            pv.clip[0] = pv.clip[1] = pv.clip[2] = 0.0f;
            pv.clip[3] = 1.0f;
        } else {
            transformPoint(position, m_worldViewProjection, pv.clip);
            pv.outcode = outcode(pv.clip);
            // A vertex outside some plane may have w at or below zero, so it gets no valid screen
            // position here; the clipping code computes positions for the points it keeps.
            if (pv.outcode == 0) toScreen(pv.clip, sv);
        }
    }
}

void VertexPipeline::drawTriangle(const ProcessedVertex& a, const ProcessedVertex& b, const ProcessedVertex& c,
                                  Rasterizer& rasterizer) {
    if ((a.outcode | b.outcode | c.outcode) == 0) {
        rasterizer.drawTriangle(a.screen, b.screen, c.screen);
        return;
    }
    // A shared bit means all three corners lie outside the same plane, so no part can be visible.
    if (a.outcode & b.outcode & c.outcode) return;

    // Sutherland-Hodgman against each plane some vertex is outside of.
    constexpr int kMaxPoints = 3 + kPlaneCount;
    // Cutting a convex polygon with one plane adds at most one point, so three corners and seven
    // planes need no more than ten places.
    ProcessedVertex buffers[2][kMaxPoints];
    int count = 3;
    buffers[0][0] = a;
    buffers[0][1] = b;
    buffers[0][2] = c;
    int from = 0;
    const unsigned planes = a.outcode | b.outcode | c.outcode;
    const int stages = m_setup.stageCount;
    for (int p = 0; p < kPlaneCount; ++p) {
        // A plane with all corners inside cannot be crossed by points blended from them, so it is
        // skipped.
        if (!(planes & (1u << p))) continue;
        const ProcessedVertex* in = buffers[from];
        ProcessedVertex* out = buffers[1 - from];
        int outCount = 0;
        for (int i = 0; i < count; ++i) {
            const ProcessedVertex& cur = in[i];
            const ProcessedVertex& nxt = in[(i + 1) % count];
            const float dc = planeDistance(p, cur.clip), dn = planeDistance(p, nxt.clip);
            if (dc >= 0.0f) out[outCount++] = cur;
            // The two distances have different signs here, so dc - dn is not zero. With dc = 3 and
            // dn = -1 the crossing lies at t = 0.75.
            if ((dc >= 0.0f) != (dn >= 0.0f) && outCount < kMaxPoints) {
                interpolate(cur, nxt, dc / (dc - dn), stages, out[outCount++]);
            }
        }
        count = outCount;
        // The output becomes the input of the next plane, so each plane cuts what the earlier ones
        // left.
        from = 1 - from;
        if (count < 3) return;
    }
    ProcessedVertex* poly = buffers[from];
    for (int i = 0; i < count; ++i) {
        if (!(poly[i].clip[3] > 0.0f)) return;  // NaN made it through
        toScreen(poly[i].clip, poly[i].screen);
    }
    // The clipped polygon is convex, so a fan from its first point covers it in the original
    // winding. Five points give the triangles 0-1-2, 0-2-3 and 0-3-4.
    for (int i = 1; i + 1 < count; ++i) rasterizer.drawTriangle(poly[0].screen, poly[i].screen, poly[i + 1].screen);
}

// Corners must come in order around the quad. If any of them is outside a plane, it is split along
// the a-c diagonal and each half is clipped or dropped by itself.
void VertexPipeline::drawQuad(const ProcessedVertex& a, const ProcessedVertex& b, const ProcessedVertex& c,
                              const ProcessedVertex& d, Rasterizer& rasterizer) {
    if ((a.outcode | b.outcode | c.outcode | d.outcode) == 0) {
        rasterizer.drawQuad(a.screen, b.screen, c.screen, d.screen);
        return;
    }
    drawTriangle(a, b, c, rasterizer);
    drawTriangle(a, c, d, rasterizer);
}

void VertexPipeline::drawLine(const ProcessedVertex& a, const ProcessedVertex& b, Rasterizer& rasterizer) {
    if ((a.outcode | b.outcode) == 0) {
        rasterizer.drawLine(a.screen, b.screen);
        return;
    }
    if (a.outcode & b.outcode) return;
    // The visible part of the line is kept as a range of t from a to b, which each plane can only
    // narrow.
    float t0 = 0.0f, t1 = 1.0f;
    for (int p = 0; p < kPlaneCount; ++p) {
        const float da = planeDistance(p, a.clip), db = planeDistance(p, b.clip);
        if (da < 0.0f && db < 0.0f) return;
        // Entering the inside raises t0, and leaving it lowers t1. Distances -1 and 3 give t0 =
        // 0.25; 3 and -1 give t1 = 0.75.
        if (da < 0.0f) t0 = std::max(t0, da / (da - db));
        if (db < 0.0f) t1 = std::min(t1, da / (da - db));
    }
    // An empty range means the line passes a corner of the clip volume without entering it, which
    // the outcode test cannot detect.
    if (!(t0 < t1)) return;
    ProcessedVertex ca, cb;
    // Both ends are blended from the original vertices in one step, so rounding does not build up
    // from plane to plane.
    interpolate(a, b, t0, m_setup.stageCount, ca);
    interpolate(a, b, t1, m_setup.stageCount, cb);
    // The test is written so that NaN fails it too, before toScreen divides by w.
    if (!(ca.clip[3] > 0.0f && cb.clip[3] > 0.0f)) return;
    toScreen(ca.clip, ca.screen);
    toScreen(cb.clip, cb.screen);
    rasterizer.drawLine(ca.screen, cb.screen);
}

}  // namespace d3d9
