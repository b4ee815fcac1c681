/*
 * Loads materials and their animated textures, and sets them on the device for drawing. Textures
 * and animations come from the resource manager and are given back one release per get. A material
 * either owns plain textures or owns animations; in the second case its texture table only borrows
 * the texture each animation currently shows. update() refreshes that table and has to run before
 * apply() for an animated texture to be bound.
 */
#include "Stage/AGMaterial.h"

#include "Stage/AGTexture.h"
#include "Stage/PCEngine.h"
#include "Utilities/FDebug.h"

namespace {

// For loading, which can't go on without a manager. The destructors test the instance themselves
// and skip the releases when it is gone.
AGResourceManager& manager() {
    AGResourceManager* resources = AGResourceManager::instance();
    if (!resources) F_RAISE(3, "No 3D resource manager");
    return *resources;
}

IDirect3DDevice9* device() {
    PCContextManager* context = PCContextManager::instance();
    return context ? context->m_device : nullptr;
}

}  // namespace

// m_current is borrowed from this list, so it gets no release of its own.
AGTextureAnim::~AGTextureAnim() {
    if (AGResourceManager* resources = AGResourceManager::instance())
        for (AGTexture* texture : m_textures) resources->release(texture);
}

void AGTextureAnim::Load(AGMemBuffer& buffer) {
    m_value = buffer.readU32();
    const std::uint32_t count = buffer.readCount(1);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string name = buffer.readString();
        auto* texture = static_cast<AGTexture*>(manager().get(name, nullptr, ResourceKind::texture));
        texture->m_materialValue = m_value;
        m_textures.push_back(texture);
    }
    m_names.read(buffer);
    const std::uint32_t frames = buffer.readU32();
    const float speed = buffer.readF32();
    const float fps = buffer.readF32();
    m_controller = AGController();
    // A rate of 0 or less keeps the default 33.33 ms per frame and avoids the division by zero.
    if (fps > 0.0f) m_controller.m_msPerFrame = 1000.0f / fps;
    m_controller.m_fps = fps;
    m_controller.m_speed = speed;
    m_controller.m_lastFrame = frames > 0 ? static_cast<float>(frames - 1) : 0.0f;
    // At 20 fps, 10 frames of 50 ms end just under 500 ms. A count of 0 is treated like 1: the
    // last frame is 0 and the controller then doesn't advance.
    m_controller.m_endTime = (m_controller.m_lastFrame + 1.0f) * m_controller.m_msPerFrame - 0.0001f;
    m_controller.setMode(AGController::k_loop);
}

void AGTextureAnim::update(std::uint32_t elapsed) {
    m_controller.update(elapsed);
    // A fixed frame overrides only the lookup; the clock runs on underneath and takes over again
    // at its own time.
    const float frame = m_fixedFrame != k_noFixedFrame ? static_cast<float>(m_fixedFrame) : m_controller.m_currentFrame;
    std::string name;
    m_names.evaluate(frame, name);
    // The track yields a texture name, matched by its hash against the loaded textures. The first
    // match wins; without one the texture shown before stays.
    const std::uint32_t key = hashAGName(name);
    for (AGTexture* texture : m_textures) {
        if (texture->m_pathKey == key) {
            m_current = texture;
            return;
        }
    }
}

AGMaterial::~AGMaterial() {
    AGResourceManager* resources = AGResourceManager::instance();
    if (!resources) return;
    // With animations present, the texture table holds pointers the animations own, and releasing
    // those here would give them back twice.
    if (!m_animations.empty()) {
        for (AGTextureAnim* animation : m_animations) resources->release(animation);
    } else {
        for (AGTexture* texture : m_textures) resources->release(texture);  // null once animations were counted
    }
}

void AGMaterial::Load(AGMemBuffer& buffer) {
    for (float* colour : {m_colourOne, m_colourTwo, m_colourThree})
        for (int c = 0; c < 3; ++c) colour[c] = buffer.readF32();
    // Lit in grey whatever the file says.
    for (int c = 0; c < 3; ++c) m_colourOne[c] = m_colourTwo[c] = 0.5f;
    buffer.skip(28);
    m_power = buffer.readF32();
    buffer.skip(4);
    m_value = buffer.readU32();
    buffer.skip(4);
    // The extra colours are in the file only when this flag is not 0; reading them regardless
    // would shift everything after them.
    if (buffer.readU32() != 0)
        for (float& v : m_extraColours) v = buffer.readF32();
    m_opacity.read(buffer);

    // These are loaded even when animations follow and replace them, since their UV tracks lie in
    // the stream and must be read to reach the animation count.
    const std::uint32_t textures = buffer.readCount(9);  // u32, a name and a UV key count at least
    for (std::uint32_t i = 0; i < textures; ++i) {
        const std::uint32_t value = buffer.readU32();
        const std::string name = buffer.readString();
        auto* texture = static_cast<AGTexture*>(manager().get(name, nullptr, ResourceKind::texture));
        m_textures.push_back(texture);
        texture->m_materialValue = value;
        texture->m_uvTrack.read(buffer);
    }
    const std::uint32_t animations = buffer.readCount(5);  // u32 and a name at least
    if (animations > 0) {
        // The textures the material held go back; the table holds the animations' current ones.
        for (AGTexture* texture : m_textures) manager().release(texture);
        // One empty slot per animation, whatever the texture count was: 3 textures and 2
        // animations leave 2 slots, null until update() fills them.
        m_textures.assign(animations, nullptr);
    }
    for (std::uint32_t i = 0; i < animations; ++i) {
        const std::uint32_t value = buffer.readU32();
        const std::string name = buffer.readString();
        auto* animation = static_cast<AGTextureAnim*>(manager().get(name, nullptr, ResourceKind::textureAnimation));
        m_animations.push_back(animation);
        animation->m_value = value;
        // The number of UV tracks read here is the animation's own texture count, so the material
        // file must hold exactly that many for the next read to line up.
        for (AGTexture* texture : animation->m_textures) texture->m_uvTrack.read(buffer);
    }
    buildDeviceMaterial();
}

void AGMaterial::buildDeviceMaterial() {
    // Alpha is taken from the opacity track at frame 0 only; update() does not evaluate it again.
    const float alpha = m_opacity.evaluate(0.0f);
    m_deviceMaterial.Diffuse = {m_colourOne[0], m_colourOne[1], m_colourOne[2], alpha};
    m_deviceMaterial.Ambient = {m_colourTwo[0], m_colourTwo[1], m_colourTwo[2], alpha};
    m_deviceMaterial.Specular = {1.0f, 1.0f, 1.0f, alpha};
    m_deviceMaterial.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    m_deviceMaterial.Power = m_power;
}

void AGMaterial::update(std::uint32_t elapsed) {
    // Reading and clearing the flag in one step, before the uploads, keeps a request that arrives
    // during them for the next update.
    if (m_pendingUpload.exchange(false)) {
        for (AGTexture* texture : m_textures)
            if (texture) texture->finishPaletteUpload();
        for (AGTextureAnim* animation : m_animations)
            for (AGTexture* texture : animation->m_textures) texture->finishPaletteUpload();
    }
    for (std::size_t j = 0; j < m_animations.size(); ++j) {
        m_animations[j]->update(elapsed);
        // Slot j belongs to animation j, which relies on Load() having sized the table to the
        // animations.
        m_textures[j] = m_animations[j]->m_current;
    }
}

void AGMaterial::apply() {
    if (IDirect3DDevice9* d = device()) {
        d->SetMaterial(&m_deviceMaterial);
        // Without this, a material with no textures would be drawn with whatever an earlier one
        // left in stage 0.
        if (m_textures.empty()) d->SetTexture(0, nullptr);
    }
    bindTextures();
}

void AGMaterial::bindTextures() {
    // An empty slot is skipped but still counts: with slots A, null, B, B is bound with index 2.
    for (std::size_t i = 0; i < m_textures.size(); ++i)
        if (m_textures[i]) m_textures[i]->bind(static_cast<std::uint32_t>(i));
}
