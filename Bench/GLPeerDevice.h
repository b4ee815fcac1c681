#pragma once
// The peer of the stage benchmark: a Direct3D 9 device that draws through OpenGL's fixed-function
// pipeline on Mesa's software rasterizer (OSMesa, llvmpipe) into a buffer in memory.
//
// It wraps our software device: resources are made, filled and kept by the wrapped device, and
// every state call is forwarded to it (so reads of state answer as before), but the frame's
// clears and draws go to OpenGL instead. A buffer is copied into an OpenGL buffer object when a
// draw first uses it and again whenever its bytes have changed since (the skinned figures
// rewrite theirs each frame), as a driver uploads a buffer when it is unlocked; a texture is
// uploaded the first time it is used. The wrapper maps the fixed-function state it
// tracked onto OpenGL's: transforms (with Direct3D's 0..1 depth range), the lights in world
// space, the material, vertex colours as the diffuse source, texture stage 0, blending, depth
// and culling. Only what the stage engine uses is mapped.
#include "Direct3D9/D3D9.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

namespace glpeer {

// An OSMesa context on this thread, drawing into a frame buffer object of the given size with a
// depth buffer (drawing into OSMesa's own buffer would copy the whole frame out at every flush).
// LP_NUM_THREADS=0 keeps llvmpipe's rasterizer on the calling thread, so the thread's CPU time
// counts all of its work.
class Context {
public:
    Context(int width, int height) : m_width(width), m_height(height), m_target(std::size_t(width) * height) {
        setenv("LP_NUM_THREADS", "0", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        m_context = OSMesaCreateContextExt(OSMESA_BGRA, 0, 0, 0, nullptr);
        if (!m_context || !OSMesaMakeCurrent(m_context, m_target.data(), GL_UNSIGNED_BYTE, width, height)) std::abort();
        auto function = [](const char* name) {
            const OSMESAproc f = OSMesaGetProcAddress(name);
            if (!f) std::abort();
            return f;
        };
        const auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(function("glGenFramebuffers"));
        const auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(function("glBindFramebuffer"));
        const auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(function("glGenRenderbuffers"));
        const auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(function("glBindRenderbuffer"));
        const auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(function("glRenderbufferStorage"));
        const auto attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(function("glFramebufferRenderbuffer"));
        const auto status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(function("glCheckFramebufferStatus"));
        GLuint framebuffer = 0, buffers[2] = {};
        genFramebuffers(1, &framebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        genRenderbuffers(2, buffers);
        bindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
        if (status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) std::abort();
    }
    ~Context() { OSMesaDestroyContext(m_context); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The frame's pixels, 0xAARRGGBB, top row first.
    std::vector<std::uint32_t> pixels() const {
        std::vector<std::uint32_t> out(std::size_t(m_width) * m_height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int y = 0; y < m_height; ++y)  // OpenGL's rows run bottom up
            glReadPixels(0, m_height - 1 - y, m_width, 1, GL_BGRA, GL_UNSIGNED_BYTE, &out[std::size_t(y) * m_width]);
        return out;
    }

private:
    int m_width, m_height;
    std::vector<std::uint32_t> m_target;  // OSMesa's own buffer, which the frame buffer object replaces
    OSMesaContext m_context = nullptr;
};

class Device final : public IDirect3DDevice9 {
public:
    // `height` is the target's, to turn Direct3D's top-down viewport into OpenGL's bottom-up one.
    Device(IDirect3DDevice9* inner, UINT height) : m_inner(inner), m_height(height) {
        for (DWORD s = 0; s < 256; ++s) m_inner->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &m_rs[s]);
        for (DWORD t = 0; t < 8; ++t) {
            for (DWORD k = 0; k < 32; ++k)
                m_inner->GetTextureStageState(t, static_cast<D3DTEXTURESTAGESTATETYPE>(k), &m_tss[t][k]);
            for (DWORD k = 0; k < 16; ++k)
                m_inner->GetSamplerState(t, static_cast<D3DSAMPLERSTATETYPE>(k), &m_samp[t][k]);
        }
        m_inner->GetViewport(&m_viewport);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    }
    ~Device() {
        for (const auto& [texture, name] : m_textures) glDeleteTextures(1, &name);
        for (const auto& [source, mirror] : m_buffers) glDeleteBuffers(1, &mirror.name);
    }

    // IUnknown: the wrapper lives on the stack of its owner; the count is the wrapped device's.
    ULONG AddRef() override { return m_inner->AddRef(); }
    ULONG Release() override { return m_inner->Release(); }

    HRESULT TestCooperativeLevel() override { return m_inner->TestCooperativeLevel(); }
    HRESULT GetDirect3D(IDirect3D9** p) override { return m_inner->GetDirect3D(p); }
    HRESULT GetDeviceCaps(D3DCAPS9* p) override { return m_inner->GetDeviceCaps(p); }
    HRESULT GetDisplayMode(UINT i, D3DDISPLAYMODE* p) override { return m_inner->GetDisplayMode(i, p); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override { return m_inner->Reset(p); }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override {
        glFinish();
        return D3D_OK;
    }
    HRESULT GetBackBuffer(UINT i, UINT b, D3DBACKBUFFER_TYPE t, IDirect3DSurface9** p) override {
        return m_inner->GetBackBuffer(i, b, t, p);
    }

    HRESULT CreateTexture(UINT w, UINT h, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DTexture9** t,
                          HANDLE* s) override {
        return m_inner->CreateTexture(w, h, l, u, f, p, t, s);
    }
    HRESULT CreateVertexBuffer(UINT l, DWORD u, DWORD f, D3DPOOL p, IDirect3DVertexBuffer9** b, HANDLE* s) override {
        return m_inner->CreateVertexBuffer(l, u, f, p, b, s);
    }
    HRESULT CreateIndexBuffer(UINT l, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer9** b, HANDLE* s) override {
        return m_inner->CreateIndexBuffer(l, u, f, p, b, s);
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* e, IDirect3DVertexDeclaration9** d) override {
        const HRESULT hr = m_inner->CreateVertexDeclaration(e, d);
        if (SUCCEEDED(hr)) {
            std::vector<D3DVERTEXELEMENT9>& elements = m_declarations[*d];
            for (; e->Stream != 0xFF; ++e) elements.push_back(*e);
        }
        return hr;
    }

    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR colour, float z, DWORD) override {
        glDisable(GL_SCISSOR_TEST);
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET) {
            glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                         (colour >> 24) / 255.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            glClearDepth(z);
            glDepthMask(GL_TRUE);
            m_applied.depthWrite = -1;
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        glClear(mask);
        return D3D_OK;
    }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) override {
        if (s == D3DTS_WORLD) m_world = *m;
        else if (s == D3DTS_VIEW) m_view = *m, m_lightsDirty = true;
        else if (s == D3DTS_PROJECTION) m_projection = *m, m_projectionDirty = true;
        return m_inner->SetTransform(s, m);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override { return m_inner->GetTransform(s, m); }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override {
        m_viewport = *v;
        m_viewportDirty = true;
        return m_inner->SetViewport(v);
    }
    HRESULT GetViewport(D3DVIEWPORT9* v) override { return m_inner->GetViewport(v); }
    HRESULT SetMaterial(const D3DMATERIAL9* m) override {
        m_material = *m;
        m_materialDirty = true;
        return m_inner->SetMaterial(m);
    }
    HRESULT GetMaterial(D3DMATERIAL9* m) override { return m_inner->GetMaterial(m); }
    HRESULT SetLight(DWORD i, const D3DLIGHT9* l) override {
        if (i < 8) m_lights[i] = *l, m_lightsDirty = true;
        return m_inner->SetLight(i, l);
    }
    HRESULT GetLight(DWORD i, D3DLIGHT9* l) override { return m_inner->GetLight(i, l); }
    HRESULT LightEnable(DWORD i, BOOL on) override {
        if (i < 8) m_lightOn[i] = on != FALSE, m_lightsDirty = true;
        return m_inner->LightEnable(i, on);
    }
    HRESULT GetLightEnable(DWORD i, BOOL* on) override { return m_inner->GetLightEnable(i, on); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        if (s < 256) m_rs[s] = v;
        return m_inner->SetRenderState(s, v);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override { return m_inner->GetRenderState(s, v); }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* t) override {
        if (stage < 8) m_texture[stage] = t;
        return m_inner->SetTexture(stage, t);
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** t) override { return m_inner->GetTexture(stage, t); }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE k, DWORD v) override {
        if (stage < 8 && k < 32) m_tss[stage][k] = v;
        return m_inner->SetTextureStageState(stage, k, v);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE k, DWORD* v) override {
        return m_inner->GetTextureStageState(stage, k, v);
    }
    HRESULT SetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE k, DWORD v) override {
        if (stage < 8 && k < 16) m_samp[stage][k] = v;
        return m_inner->SetSamplerState(stage, k, v);
    }
    HRESULT GetSamplerState(DWORD stage, D3DSAMPLERSTATETYPE k, DWORD* v) override {
        return m_inner->GetSamplerState(stage, k, v);
    }

    HRESULT SetFVF(DWORD f) override { return m_inner->SetFVF(f); }
    HRESULT GetFVF(DWORD* f) override { return m_inner->GetFVF(f); }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* d) override {
        m_declaration = d;
        return m_inner->SetVertexDeclaration(d);
    }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** d) override { return m_inner->GetVertexDeclaration(d); }
    HRESULT SetStreamSource(UINT n, IDirect3DVertexBuffer9* b, UINT offset, UINT stride) override {
        if (n < 16) m_streams[n] = {b, offset, stride};
        return m_inner->SetStreamSource(n, b, offset, stride);
    }
    HRESULT GetStreamSource(UINT n, IDirect3DVertexBuffer9** b, UINT* o, UINT* s) override {
        return m_inner->GetStreamSource(n, b, o, s);
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* i) override {
        m_indices = i;
        return m_inner->SetIndices(i);
    }
    HRESULT GetIndices(IDirect3DIndexBuffer9** i) override { return m_inner->GetIndices(i); }
    HRESULT SetVertexShader(IDirect3DVertexShader9* s) override { return m_inner->SetVertexShader(s); }
    HRESULT GetVertexShader(IDirect3DVertexShader9** s) override { return m_inner->GetVertexShader(s); }
    HRESULT SetPixelShader(IDirect3DPixelShader9* s) override { return m_inner->SetPixelShader(s); }
    HRESULT GetPixelShader(IDirect3DPixelShader9** s) override { return m_inner->GetPixelShader(s); }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT, UINT vertices, UINT start,
                                 UINT count) override {
        if (type != D3DPT_TRIANGLELIST || !m_indices || !m_declaration || base != 0) return D3DERR_INVALIDCALL;
        const auto found = m_declarations.find(m_declaration);
        if (found == m_declarations.end()) return D3DERR_INVALIDCALL;
        applyState();

        bool hasColour = false, hasTexture = false;
        glDisableClientState(GL_NORMAL_ARRAY);
        for (const D3DVERTEXELEMENT9& e : found->second) {
            const Stream& stream = m_streams[e.Stream];
            if (!stream.buffer) continue;
            glBindBuffer(GL_ARRAY_BUFFER, buffer(stream.buffer));
            const auto* at = reinterpret_cast<const void*>(std::uintptr_t{stream.offset} + e.Offset);
            const auto stride = static_cast<GLsizei>(stream.stride);
            if (e.Usage == D3DDECLUSAGE_POSITION && e.Type == D3DDECLTYPE_FLOAT3) {
                glEnableClientState(GL_VERTEX_ARRAY);
                glVertexPointer(3, GL_FLOAT, stride, at);
            } else if (e.Usage == D3DDECLUSAGE_NORMAL && e.Type == D3DDECLTYPE_FLOAT3) {
                glEnableClientState(GL_NORMAL_ARRAY);
                glNormalPointer(GL_FLOAT, stride, at);
            } else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_D3DCOLOR) {
                hasColour = true;
                glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at);
            } else if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex == (m_tss[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF) &&
                       e.Type == D3DDECLTYPE_FLOAT2) {
                hasTexture = true;
                glTexCoordPointer(2, GL_FLOAT, stride, at);
            }
        }
        if (hasColour) {
            glEnableClientState(GL_COLOR_ARRAY);
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
            glColor4f(1, 1, 1, 1);
        }
        hasTexture ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        const bool lighting = m_rs[D3DRS_LIGHTING] != FALSE;
        const bool colourMaterial =
            lighting && hasColour && m_rs[D3DRS_COLORVERTEX] && m_rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        setEnabled(GL_COLOR_MATERIAL, colourMaterial, m_applied.colourMaterial);

        D3DINDEXBUFFER_DESC desc{};
        m_indices->GetDesc(&desc);
        const bool wide = desc.Format == D3DFMT_INDEX32;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer(m_indices));
        glDrawRangeElements(GL_TRIANGLES, 0, vertices ? vertices - 1 : 0, static_cast<GLsizei>(count * 3),
                            wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(std::uintptr_t{start} * (wide ? 4 : 2)));
        return D3D_OK;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                                   UINT) override {
        return D3DERR_INVALIDCALL;
    }

private:
    struct Stream {
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0, stride = 0;
    };
    // What was last handed to OpenGL, so that a draw changes only what differs (-1: unknown).
    struct Applied {
        int depthTest = -1, depthWrite = -1, cull = -1, blend = -1, lighting = -1, texture = -1, colourMaterial = -1;
        int sphereMap = -1;
        GLenum depthFunc = 0, source = 0, destination = 0, envMode = 0;
        GLuint boundTexture = 0;
    };

    static void colour(const D3DCOLORVALUE& c, float out[4]) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

    static void setEnabled(GLenum cap, bool on, int& applied) {
        if (applied == int(on)) return;
        applied = on;
        on ? glEnable(cap) : glDisable(cap);
    }

    static GLenum blendFactor(DWORD b) {
        switch (b) {
            case D3DBLEND_ZERO:
                return GL_ZERO;
            case D3DBLEND_ONE:
                return GL_ONE;
            case D3DBLEND_SRCCOLOR:
                return GL_SRC_COLOR;
            case D3DBLEND_INVSRCCOLOR:
                return GL_ONE_MINUS_SRC_COLOR;
            case D3DBLEND_SRCALPHA:
                return GL_SRC_ALPHA;
            case D3DBLEND_INVSRCALPHA:
                return GL_ONE_MINUS_SRC_ALPHA;
            case D3DBLEND_DESTALPHA:
                return GL_DST_ALPHA;
            case D3DBLEND_INVDESTALPHA:
                return GL_ONE_MINUS_DST_ALPHA;
            case D3DBLEND_DESTCOLOR:
                return GL_DST_COLOR;
            case D3DBLEND_INVDESTCOLOR:
                return GL_ONE_MINUS_DST_COLOR;
            default:
                return GL_ONE;
        }
    }

    static GLenum compare(DWORD f) {
        switch (f) {
            case D3DCMP_NEVER:
                return GL_NEVER;
            case D3DCMP_LESS:
                return GL_LESS;
            case D3DCMP_EQUAL:
                return GL_EQUAL;
            case D3DCMP_LESSEQUAL:
                return GL_LEQUAL;
            case D3DCMP_GREATER:
                return GL_GREATER;
            case D3DCMP_NOTEQUAL:
                return GL_NOTEQUAL;
            case D3DCMP_GREATEREQUAL:
                return GL_GEQUAL;
            default:
                return GL_ALWAYS;
        }
    }

    // The OpenGL buffer holding a vertex or index buffer's bytes, copied again when they changed.
    template <class Buffer>
    GLuint buffer(Buffer* source) {
        Mirror& mirror = m_buffers[source];
        void* bytes = nullptr;
        if (FAILED(source->Lock(0, 0, &bytes, D3DLOCK_READONLY))) return mirror.name;
        typename std::conditional<std::is_same_v<Buffer, IDirect3DVertexBuffer9>, D3DVERTEXBUFFER_DESC,
                                  D3DINDEXBUFFER_DESC>::type desc{};
        source->GetDesc(&desc);
        const auto* data = static_cast<const std::uint8_t*>(bytes);
        const GLenum target =
            std::is_same_v<Buffer, IDirect3DVertexBuffer9> ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
        if (!mirror.name) glGenBuffers(1, &mirror.name);
        if (mirror.bytes.size() != desc.Size || std::memcmp(mirror.bytes.data(), data, desc.Size) != 0) {
            mirror.bytes.assign(data, data + desc.Size);
            glBindBuffer(target, mirror.name);
            glBufferData(target, GLsizeiptr(desc.Size), data, GL_DYNAMIC_DRAW);
        }
        source->Unlock();
        return mirror.name;
    }

    // The texture's OpenGL name, uploaded with all its levels on first use.
    GLuint upload(IDirect3DBaseTexture9* base) {
        if (const auto found = m_textures.find(base); found != m_textures.end()) return found->second;
        auto* texture = static_cast<IDirect3DTexture9*>(base);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        const DWORD levels = texture->GetLevelCount();
        for (DWORD level = 0; level < levels; ++level) {
            D3DSURFACE_DESC desc{};
            texture->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT rect{};
            if (FAILED(texture->LockRect(level, &rect, nullptr, D3DLOCK_READONLY))) continue;
            if (desc.Format == D3DFMT_DXT1) {
                const GLsizei size =
                    GLsizei(std::max(1u, (desc.Width + 3) / 4) * std::max(1u, (desc.Height + 3) / 4) * 8);
                glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                                       GLsizei(desc.Width), GLsizei(desc.Height), 0, size, rect.pBits);
            } else {
                glPixelStorei(GL_UNPACK_ROW_LENGTH, rect.Pitch / 4);
                glTexImage2D(GL_TEXTURE_2D, GLint(level), desc.Format == D3DFMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8,
                             GLsizei(desc.Width), GLsizei(desc.Height), 0, GL_BGRA, GL_UNSIGNED_BYTE, rect.pBits);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            }
            texture->UnlockRect(level);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels ? levels - 1 : 0));
        m_textures[base] = name;
        m_applied.boundTexture = name;
        return name;
    }

    void applyState() {
        if (m_viewportDirty) {
            m_viewportDirty = false;
            const GLint y = GLint(m_height) - GLint(m_viewport.Y + m_viewport.Height);
            glViewport(GLint(m_viewport.X), y, GLsizei(m_viewport.Width), GLsizei(m_viewport.Height));
            glDepthRange(m_viewport.MinZ, m_viewport.MaxZ);
        }
        if (m_projectionDirty) {
            m_projectionDirty = false;
            // Direct3D clips depth to 0..w, OpenGL to -w..w: z' = 2z - w ahead of the projection.
            static const float depthRange[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(depthRange);
            glMultMatrixf(&m_projection.m[0][0]);
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&m_view.m[0][0]);
        const bool lighting = m_rs[D3DRS_LIGHTING] != FALSE;
        if (lighting && m_lightsDirty) {
            m_lightsDirty = false;
            const DWORD a = m_rs[D3DRS_AMBIENT];
            const float ambient[4] = {((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, (a & 0xFF) / 255.0f, 1};
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            for (int i = 0; i < 8; ++i) {
                const GLenum light = GL_LIGHT0 + i;
                if (!m_lightOn[i]) {
                    glDisable(light);
                    continue;
                }
                const D3DLIGHT9& l = m_lights[i];
                float c[4];
                colour(l.Diffuse, c);
                glLightfv(light, GL_DIFFUSE, c);
                colour(l.Ambient, c);
                glLightfv(light, GL_AMBIENT, c);
                const float none[4] = {0, 0, 0, 1};
                glLightfv(light, GL_SPECULAR, none);  // the software device lights without specular
                if (l.Type == D3DLIGHT_DIRECTIONAL) {
                    const float towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0};
                    glLightfv(light, GL_POSITION, towards);
                    glLightf(light, GL_SPOT_CUTOFF, 180);
                } else {
                    const float at[4] = {l.Position.x, l.Position.y, l.Position.z, 1};
                    glLightfv(light, GL_POSITION, at);
                    glLightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
                    glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
                    glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
                    if (l.Type == D3DLIGHT_SPOT) {
                        const float direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                        glLightfv(light, GL_SPOT_DIRECTION, direction);
                        glLightf(light, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.29578f));
                        glLightf(light, GL_SPOT_EXPONENT, l.Falloff);
                    } else {
                        glLightf(light, GL_SPOT_CUTOFF, 180);
                    }
                }
                glEnable(light);
            }
        }
        glMultMatrixf(&m_world.m[0][0]);
        setEnabled(GL_LIGHTING, lighting, m_applied.lighting);
        if (lighting && m_materialDirty) {
            m_materialDirty = false;
            float c[4];
            colour(m_material.Diffuse, c);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
            colour(m_material.Ambient, c);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
            colour(m_material.Emissive, c);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
            const float none[4] = {0, 0, 0, 1};
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        }

        setEnabled(GL_DEPTH_TEST, m_rs[D3DRS_ZENABLE] != D3DZB_FALSE, m_applied.depthTest);
        if (m_applied.depthWrite != int(m_rs[D3DRS_ZWRITEENABLE] != FALSE)) {
            m_applied.depthWrite = m_rs[D3DRS_ZWRITEENABLE] != FALSE;
            glDepthMask(m_applied.depthWrite ? GL_TRUE : GL_FALSE);
        }
        if (const GLenum f = compare(m_rs[D3DRS_ZFUNC]); f != m_applied.depthFunc) glDepthFunc(m_applied.depthFunc = f);
        // Both name the winding as the triangle shows on the screen: Direct3D culls the clockwise
        // ones (its default) where OpenGL's front faces are the counter-clockwise ones.
        const DWORD cull = m_rs[D3DRS_CULLMODE];
        if (m_applied.cull != int(cull)) {
            m_applied.cull = int(cull);
            if (cull == D3DCULL_NONE) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                glFrontFace(cull == D3DCULL_CW ? GL_CCW : GL_CW);
            }
        }
        setEnabled(GL_BLEND, m_rs[D3DRS_ALPHABLENDENABLE] != FALSE, m_applied.blend);
        if (m_applied.blend) {
            const GLenum s = blendFactor(m_rs[D3DRS_SRCBLEND]), d = blendFactor(m_rs[D3DRS_DESTBLEND]);
            if (s != m_applied.source || d != m_applied.destination)
                glBlendFunc(m_applied.source = s, m_applied.destination = d);
        }

        const bool textured = m_tss[0][D3DTSS_COLOROP] != D3DTOP_DISABLE && m_texture[0];
        setEnabled(GL_TEXTURE_2D, textured, m_applied.texture);
        if (textured) {
            const GLuint name = upload(m_texture[0]);
            if (name != m_applied.boundTexture) glBindTexture(GL_TEXTURE_2D, m_applied.boundTexture = name);
            const bool linear = m_samp[0][D3DSAMP_MAGFILTER] >= 2;
            const DWORD mip = m_samp[0][D3DSAMP_MIPFILTER];
            const GLenum minFilter = mip == 0   ? (linear ? GL_LINEAR : GL_NEAREST)
                                     : mip == 1 ? (linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                                : (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
            // Filters are the texture's own in OpenGL: set them when they change for it.
            const GLenum magFilter = linear ? GL_LINEAR : GL_NEAREST;
            Filters& filters = m_filters[name];
            if (filters.min != minFilter)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filters.min = minFilter));
            if (filters.mag != magFilter)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filters.mag = magFilter));
            const GLenum env = m_tss[0][D3DTSS_COLOROP] == D3DTOP_SELECTARG1 ? GL_REPLACE : GL_MODULATE;
            if (env != m_applied.envMode)
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(m_applied.envMode = env));
            const bool sphere = (m_tss[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u) == D3DTSS_TCI_SPHEREMAP;
            if (m_applied.sphereMap != int(sphere)) {
                m_applied.sphereMap = sphere;
                glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                sphere ? glEnable(GL_TEXTURE_GEN_S) : glDisable(GL_TEXTURE_GEN_S);
                sphere ? glEnable(GL_TEXTURE_GEN_T) : glDisable(GL_TEXTURE_GEN_T);
            }
        }
    }

    IDirect3DDevice9* m_inner;
    UINT m_height = 0;
    std::array<DWORD, 256> m_rs{};
    DWORD m_tss[8][32]{};
    DWORD m_samp[8][16]{};
    std::array<IDirect3DBaseTexture9*, 8> m_texture{};
    std::array<Stream, 16> m_streams{};
    IDirect3DIndexBuffer9* m_indices = nullptr;
    IDirect3DVertexDeclaration9* m_declaration = nullptr;
    std::map<IDirect3DVertexDeclaration9*, std::vector<D3DVERTEXELEMENT9>> m_declarations;
    std::map<IDirect3DBaseTexture9*, GLuint> m_textures;
    struct Mirror {
        GLuint name = 0;
        std::vector<std::uint8_t> bytes;  // what the buffer object holds
    };
    std::map<const void*, Mirror> m_buffers;
    struct Filters {
        GLenum min = 0, mag = 0;
    };
    std::map<GLuint, Filters> m_filters;
    D3DMATRIX m_world{}, m_view{}, m_projection{};
    D3DVIEWPORT9 m_viewport{};
    D3DMATERIAL9 m_material{};
    std::array<D3DLIGHT9, 8> m_lights{};
    std::array<bool, 8> m_lightOn{};
    bool m_viewportDirty = true, m_projectionDirty = true, m_lightsDirty = true, m_materialDirty = true;
    Applied m_applied;
};

}  // namespace glpeer
