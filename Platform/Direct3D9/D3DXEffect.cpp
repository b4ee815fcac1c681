// The one effect of the 3D back end, drawn with fixed-function states (see D3DX9.h).
#include "Direct3D9/D3DX9.h"

#include "Direct3D9/Log.h"
#include "Direct3D9/RefCounted.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <initializer_list>
#include <string_view>

namespace d3d9 {

namespace {

// A technique's handle is the address of its entry here, as lookup hands it out. applyStates picks
// textures from the spelling: "RenderParticlesDiffOpacTex" starts with "RenderParticles" and holds
// both "Diff" and "Opac", so it draws as particles with a base and an opacity texture. Renaming an
// entry therefore changes what it draws, and the first entry is the technique in force until
// SetTechnique is called.
constexpr std::array<const char*, 14> k_techniques = {
    "RenderScene",
    "RenderStageUnTextured",
    "RenderStageDiffTexture",
    "RenderStageOpacTexture",
    "RenderStageTwoTexture",
    "RenderStageMixTextures",
    "RenderParticlesUnTextured",
    "RenderParticlesDiffTex",
    "RenderParticlesOpacTex",
    "RenderParticlesDiffOpacTex",
    "RenderAvatarTextured",
    "RenderAvatarTexturedRWS",
    "RenderAvatarTexturedOpacRWS",
    "RenderAvatarTexturedRWSMix",
};

// The position of a name is also the position of its value in m_values. Names that applyStates
// does not read are still accepted and stored, so callers can set them without an error. Every
// name applyStates asks for must stay in this list, because named() dereferences the result of the
// search unchecked.
constexpr std::array<const char*, 44> k_parameters = {
    "g_mWorld",
    "g_MaterialDiffuseColor",
    "g_MaterialAmbientColor",
    "g_MaterialSpecularColor",
    "g_mView",
    "g_mProj",
    "g_mViewProj",
    "g_mUvMatD1",
    "g_mUvMatD2",
    "g_mUvMatOp",
    "g_LightNum",
    "g_LightPos",
    "g_LightDir",
    "g_LightDiffuse",
    "g_LightAmbient",
    "g_LightSpecular",
    "g_mutiplierSpecPower",
    "g_strenghtTopBottomDrop",
    "g_CameraPosition",
    "g_fRangePhiTheta",
    "g_fAttenFalloff",
    "g_texMove",
    "g_textured",
    "g_specular",
    "g_difBlack",
    "g_rim",
    "g_bUvAnim",
    "g_fOpacity",
    "g_bBaseTex",
    "g_bBaseTex2",
    "g_bOpacTex",
    "g_bMaskTex",
    "g_bWarpTex",
    "g_texBase",
    "g_texBase2",
    "g_texMask",
    "g_texWarp",
    "g_texOpac",
    "g_isMixed",
    "g_mixColor1",
    "g_mixColor2",
    "g_rimColor",
    "g_rimPowerGlossMaMPower",
    "g_alphaBetaSigma",
};

// One slot serves every parameter type: booleans and floats use values[0], vectors the first four,
// matrices all sixteen, and textures the separate reference.
struct Parameter {
    float values[16] = {};
    // Tells a parameter that was never written from one written as zero. An unset opacity counts
    // as 1, while one set to 0 is fully transparent. Nothing clears it again.
    bool set = false;
    Ref<IDirect3DBaseTexture9> texture;
};

bool sameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
    // Setting bit 0x20 folds ASCII case: 'E' (0x45) and 'e' (0x65) both become 0x65, while digits
    // and '.' already have the bit.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

class Buffer final : public RefCounted<ID3DXBuffer> {
public:
    explicit Buffer(std::string text) : m_text(std::move(text)) {}
    // The pointer leads into this object's own string, so it is valid only while the buffer is
    // alive.
    LPVOID GetBufferPointer() override { return m_text.data(); }

private:
    std::string m_text;
};

class EffectPool final : public RefCounted<ID3DXEffectPool> {};

class Effect final : public RefCounted<ID3DXEffect> {
public:
    explicit Effect(IDirect3DDevice9* device) { m_device.reset(device); }

    D3DXHANDLE GetTechniqueByName(LPCSTR name) override { return lookup(k_techniques, name); }
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override {
        // Parameters form a flat list, so a name asked for under any parent is not found.
        return parent ? nullptr : lookup(k_parameters, name);
    }
    HRESULT SetTechnique(D3DXHANDLE technique) override {
        if (index(k_techniques, technique) < 0) return D3DERR_INVALIDCALL;
        m_technique = technique;
        return D3D_OK;
    }
    // Only reports the pass count and opens the sequence Begin, BeginPass, EndPass, End; the
    // device is not touched until BeginPass.
    HRESULT Begin(UINT* passes, DWORD) override {
        if (passes) *passes = 1;
        m_begun = true;
        return D3D_OK;
    }
    HRESULT BeginPass(UINT pass) override {
        if (!m_begun || pass != 0) return D3DERR_INVALIDCALL;
        m_inPass = true;
        applyStates();
        return D3D_OK;
    }
    HRESULT CommitChanges() override {
        // Setters only store values. A change made inside a pass reaches the device through this
        // call, which sets the complete state again, not just what changed.
        if (!m_inPass) return D3DERR_INVALIDCALL;
        applyStates();
        return D3D_OK;
    }
    // The device keeps the states of the pass; nothing is restored here or in End.
    HRESULT EndPass() override {
        m_inPass = false;
        return D3D_OK;
    }
    HRESULT End() override {
        m_begun = m_inPass = false;
        return D3D_OK;
    }

    // Any non-zero BOOL is stored as 1.0, so TRUE and other non-zero values read back alike.
    HRESULT SetBool(D3DXHANDLE h, BOOL v) override { return setFloats(h, {v ? 1.0f : 0.0f}); }
    HRESULT SetFloat(D3DXHANDLE h, FLOAT v) override { return setFloats(h, {v}); }
    HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override {
        if (!v) return D3DERR_INVALIDCALL;
        return setFloats(h, {v->x, v->y, v->z, v->w});
    }
    HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) override {
        Parameter* p = parameter(h);
        if (!p || !m) return D3DERR_INVALIDCALL;
        // Copies the sixteen floats in the order D3DMATRIX holds them, so setMatrix can copy them
        // back without transposing.
        std::memcpy(p->values, m->m, sizeof p->values);
        p->set = true;
        return D3D_OK;
    }
    HRESULT SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* texture) override {
        Parameter* p = parameter(h);
        if (!p) return D3DERR_INVALIDCALL;
        // A null texture is accepted and empties the slot. applyStates then leaves that texture's
        // stage out, whatever the technique or the flags ask for.
        p->texture.reset(texture);
        p->set = true;
        return D3D_OK;
    }
    // The getters do not look at `set`: a parameter never written reads as zero. They also convert
    // freely, so a float stored as 0.5 reads as TRUE here.
    HRESULT GetBool(D3DXHANDLE h, BOOL* v) override {
        Parameter* p = parameter(h);
        if (!p || !v) return D3DERR_INVALIDCALL;
        *v = p->values[0] != 0.0f;
        return D3D_OK;
    }
    HRESULT GetFloat(D3DXHANDLE h, FLOAT* v) override {
        Parameter* p = parameter(h);
        if (!p || !v) return D3DERR_INVALIDCALL;
        *v = p->values[0];
        return D3D_OK;
    }
    HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override {
        Parameter* p = parameter(h);
        if (!p || !v) return D3DERR_INVALIDCALL;
        *v = {p->values[0], p->values[1], p->values[2], p->values[3]};
        return D3D_OK;
    }
    HRESULT GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** texture) override {
        Parameter* p = parameter(h);
        if (!p || !texture) return D3DERR_INVALIDCALL;
        *texture = p->texture.get();
        // The caller receives a reference of its own and must release it. An empty slot gives null
        // and still succeeds.
        if (*texture) (*texture)->AddRef();
        return D3D_OK;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = m_device.get();
        (*device)->AddRef();
        return D3D_OK;
    }

private:
    template <std::size_t N>
    static D3DXHANDLE lookup(const std::array<const char*, N>& names, LPCSTR name) {
        if (!name) return nullptr;
        // Returns the table's own pointer, not the caller's, so the handle outlives the string
        // that was passed in. The match is exact, including case.
        for (const char* n : names)
            if (std::string_view(n) == name) return n;
        return nullptr;
    }
    // A handle the effect gave, or (as D3DX allows) the name itself.
    template <std::size_t N>
    static int index(const std::array<const char*, N>& names, D3DXHANDLE handle) {
        if (!handle) return -1;
        // Compares addresses first, which settles handles from lookup without reading any text.
        // Only when that fails are the names compared, so a caller's own string works too, but
        // more slowly.
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == handle) return static_cast<int>(i);
        for (std::size_t i = 0; i < N; ++i)
            if (std::string_view(names[i]) == handle) return static_cast<int>(i);
        return -1;
    }
    Parameter* parameter(D3DXHANDLE h) {
        const int i = index(k_parameters, h);
        return i < 0 ? nullptr : &m_values[static_cast<std::size_t>(i)];
    }
    // For names written in this class only; a name missing from k_parameters would dereference
    // null.
    Parameter& named(const char* name) { return *parameter(lookup(k_parameters, name)); }
    HRESULT setFloats(D3DXHANDLE h, std::initializer_list<float> values) {
        Parameter* p = parameter(h);
        if (!p) return D3DERR_INVALIDCALL;
        // Clears all sixteen values so nothing of an earlier, wider value remains: after the
        // vector (1, 2, 3, 4), SetFloat(5) leaves 5 and fifteen zeros.
        std::memset(p->values, 0, sizeof p->values);
        std::copy(values.begin(), values.end(), p->values);
        p->set = true;
        return D3D_OK;
    }
    bool flag(const char* name) { return named(name).values[0] != 0.0f; }
    D3DCOLORVALUE colour(const char* name, float alpha) {
        const Parameter& p = named(name);
        // The stored fourth component is ignored in favour of `alpha`, so opacity comes from
        // g_fOpacity and not from the colour.
        return {p.values[0], p.values[1], p.values[2], alpha};
    }
    void setMatrix(D3DTRANSFORMSTATETYPE state, const char* name) {
        const Parameter& p = named(name);
        // Leaves the device's current matrix in place; sending the zeros of an unset parameter
        // would collapse all geometry to a point.
        if (!p.set) return;
        D3DMATRIX m;
        std::memcpy(m.m, p.values, sizeof m.m);
        m_device.get()->SetTransform(state, &m);
    }
    // Argument 1 is the texture and argument 2 what came before it: the diffuse colour at stage 0,
    // the previous stage's result later. Modulate thus multiplies the texture in, and SELECTARG2
    // passes the earlier value on unchanged.
    void setStage(DWORD stage, IDirect3DBaseTexture9* texture, DWORD colourOp, DWORD alphaOp) {
        IDirect3DDevice9* d = m_device.get();
        d->SetTexture(stage, texture);
        d->SetTextureStageState(stage, D3DTSS_COLOROP, colourOp);
        d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_COLORARG2, stage == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT);
        d->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, stage == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT);
    }

    // The fixed-function states nearest to what the technique draws.
    void applyStates() {
        IDirect3DDevice9* d = m_device.get();
        const std::string_view technique = m_technique ? m_technique : k_techniques[0];
        const bool particles = technique.starts_with("RenderParticles");
        bool base = false, opacity = false, second = false;
        if (technique == "RenderScene") {
            // Only this technique is steered by the boolean parameters; the others fix their
            // textures by name.
            base = flag("g_bBaseTex");
            opacity = flag("g_bOpacTex");
            second = flag("g_bBaseTex2");
        } else {
            base = technique.find("Diff") != std::string_view::npos || technique.starts_with("RenderAvatar") ||
                   technique == "RenderStageTwoTexture" || technique == "RenderStageMixTextures";
            opacity = technique.find("Opac") != std::string_view::npos;
            second = technique == "RenderStageTwoTexture" || technique == "RenderStageMixTextures";
        }
        // A texture that is wanted but not set is dropped here. The stages below are numbered from
        // these flags, so no stage is left with a null texture in the middle of the chain.
        base = base && named("g_texBase").texture;
        opacity = opacity && named("g_texOpac").texture;
        second = second && named("g_texBase2").texture;

        setMatrix(D3DTS_WORLD, "g_mWorld");
        setMatrix(D3DTS_VIEW, "g_mView");
        setMatrix(D3DTS_PROJECTION, "g_mProj");

        const Parameter& opacityValue = named("g_fOpacity");
        // The clamp keeps the alpha in 0 to 1, which the blending test further down also relies
        // on.
        const float alpha = opacityValue.set ? std::clamp(opacityValue.values[0], 0.0f, 1.0f) : 1.0f;
        D3DMATERIAL9 material{};
        material.Diffuse = colour("g_MaterialDiffuseColor", alpha);
        material.Ambient = colour("g_MaterialAmbientColor", 1.0f);
        material.Specular = colour("g_MaterialSpecularColor", 1.0f);
        material.Power = named("g_mutiplierSpecPower").values[0];
        // Without this an unset diffuse colour would be read as zeros and draw black.
        if (!named("g_MaterialDiffuseColor").set) material.Diffuse = {1, 1, 1, alpha};
        d->SetMaterial(&material);
        d->SetRenderState(D3DRS_SPECULARENABLE, flag("g_specular") ? TRUE : FALSE);

        // Particles are never lit, and a scene whose light colour was never set is drawn with
        // lighting off, so that it does not come out dark.
        const bool lit = !particles && named("g_LightDiffuse").set;
        d->SetRenderState(D3DRS_LIGHTING, lit ? TRUE : FALSE);
        if (lit) {
            D3DLIGHT9 light{};
            const Parameter& dir = named("g_LightDir");
            // A direction of zero length cannot light anything, so it selects a point light at
            // g_LightPos instead.
            const bool directional = dir.set && (dir.values[0] != 0 || dir.values[1] != 0 || dir.values[2] != 0);
            light.Type = directional ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_POINT;
            light.Diffuse = colour("g_LightDiffuse", 1.0f);
            light.Ambient = colour("g_LightAmbient", 1.0f);
            light.Specular = colour("g_LightSpecular", 1.0f);
            const Parameter& pos = named("g_LightPos");
            light.Position = {pos.values[0], pos.values[1], pos.values[2]};
            light.Direction = directional ? D3DVECTOR{dir.values[0], dir.values[1], dir.values[2]} : D3DVECTOR{0, 0, 1};
            // With a constant attenuation of 1 and the other factors zero, a point light does not
            // weaken with distance; the large range keeps it from being cut off.
            light.Range = 1e6f;
            light.Attenuation0 = 1.0f;
            d->SetLight(0, &light);
            d->LightEnable(0, TRUE);
        }

        // Stage 0: the base texture (or the opacity texture alone); then the second base and the
        // opacity. The material's opacity reaches the alpha through the diffuse colour.
        DWORD stage = 0;
        if (base) setStage(stage++, named("g_texBase").texture.get(), D3DTOP_MODULATE, D3DTOP_MODULATE);
        // Multiplies the colour only and keeps the alpha from the stage before. The opacity stage
        // below does the opposite: it keeps the colour and multiplies the alpha.
        if (second) setStage(stage++, named("g_texBase2").texture.get(), D3DTOP_MODULATE, D3DTOP_SELECTARG2);
        if (opacity) setStage(stage++, named("g_texOpac").texture.get(), D3DTOP_SELECTARG2, D3DTOP_MODULATE);
        // Stage 0 must stay enabled even without a texture, or the disabling below would hit it.
        // It passes the diffuse colour and alpha through, and the count becomes 1 to match.
        if (stage == 0) {
            d->SetTexture(0, nullptr);
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            stage = 1;
        }
        // Ends the chain after the last stage used, so that stages set by an earlier draw do not
        // take part. With base and opacity, stages 0 and 1 are in use and stage 2 is disabled.
        d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

        // The UV transform of the first stage's texture.
        const bool uv = flag("g_bUvAnim") && (base || opacity);
        if (uv) {
            D3DMATRIX m;
            std::memcpy(m.m, named(base ? "g_mUvMatD1" : "g_mUvMatOp").values, sizeof m.m);
            d->SetTransform(D3DTS_TEXTURE0, &m);
        }
        // Set on every call, also when there is no transform, since otherwise one from an earlier
        // draw would stay active.
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, uv ? D3DTTFF_COUNT2 : D3DTTFF_DISABLE);

        // Opaque draws switch blending off. An opacity of 0.25 switches it on and gives a quarter
        // of the new colour plus three quarters of what is there.
        const bool blend = particles || opacity || alpha < 1.0f;
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
        if (blend) {
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
        // Every technique tests depth; particles do not write it.
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, particles ? FALSE : TRUE);
    }

    Ref<IDirect3DDevice9> m_device;
    // Indexed by position in k_parameters, and sized from it so that the two cannot drift apart.
    std::array<Parameter, k_parameters.size()> m_values;
    D3DXHANDLE m_technique = k_techniques[0];
    // These two flags enforce the call order: BeginPass fails before Begin, and CommitChanges
    // fails outside a pass. End clears both.
    bool m_begun = false;
    bool m_inPass = false;
};

}  // namespace

}  // namespace d3d9

// The pool holds no parameters; it only gives callers an object to pass on, and effect creation
// ignores it.
HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool) {
    if (!pool) return D3DERR_INVALIDCALL;
    *pool = new d3d9::EffectPool;
    return D3D_OK;
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR file, const D3DXMACRO*, ID3DXInclude*, DWORD,
                                  ID3DXEffectPool*, ID3DXEffect** effect, ID3DXBuffer** errors) {
    // Cleared before anything can fail, so a non-null buffer afterwards means there is a message
    // to read and release.
    if (errors) *errors = nullptr;
    if (!device || !file || !effect) return D3DERR_INVALIDCALL;
    std::string_view name(file);
    const std::size_t slash = name.find_last_of("\\/");
    // Keeps what follows the last slash of either kind: for "data/fx/EFFECT_1.FXO" the last slash
    // is at 7, eight characters go, and the rest matches without regard to case.
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (!d3d9::sameName(name, "Effect_1.fxo")) {
        const std::string text = std::string("no compiled effect is read; only Effect_1.fxo is provided, not ") + file;
        d3d9::logLine("D3DXCreateEffectFromFileA: %s", text.c_str());
        if (errors) *errors = new d3d9::Buffer(text);
        return D3DXERR_INVALIDDATA;
    }
    *effect = new d3d9::Effect(device);
    return D3D_OK;
}
