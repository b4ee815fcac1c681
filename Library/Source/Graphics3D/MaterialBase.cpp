/*
 * Reads a material record and holds one use of each texture and texture animation it names, which
 * release gives back. Textures, UV tracks and texture parameters are matched by slot index, and
 * that index is also the texture stage in applyTextures. createTextures makes the device textures
 * that do not exist yet. setTexture swaps a slot at once but leaves the old texture to the
 * manager's replacement list, and takeOverReplacedTextures later carries the role across.
 */
#include "Graphics3D/MaterialBase.h"

#include "Graphics3D/Animations.h"
#include "Graphics3D/FTextureDX9.h"
#include "Graphics3D/GraphicsResourceManager.h"
#include "Graphics3D/ResourcePackage.h"

namespace {

// Braces guarantee left-to-right evaluation, so the three floats are taken in record order;
// function-call arguments would not promise that.
MaterialBase::Rgb readRgb(ResourceCursor& c) { return {c.readF32(), c.readF32(), c.readF32()}; }

}  // namespace

void MaterialBase::readRecord(ResourceCursor& cursor) { readRecord(cursor, nullptr); }

void MaterialBase::readRecord(ResourceCursor& cursor, ResourcePackage& package) { readRecord(cursor, &package); }

void MaterialBase::readRecord(ResourceCursor& c, ResourcePackage* package) {
    auto& manager = GraphicsResourceManager::instance();
    m_diffuse = readRgb(c);
    m_ambient = readRgb(c);
    m_specular = readRgb(c);
    // Results dropped here and below still move the cursor; leaving one of these reads out would
    // shift every later field.
    readRgb(c);
    c.readF32();
    m_specularPower = c.readF32();
    c.readF32();
    c.skip(4);
    m_frameOffset = c.readI32();
    m_mixed = c.readI32() != 0;
    // The two colours are in the record only when the flag is non-zero; reading them regardless
    // would run 24 bytes into the opacity track.
    if (m_mixed) {
        m_mixColour1 = readRgb(c);
        m_mixColour2 = readRgb(c);
    }
    m_opacityTrack.read(c);

    // A texture entry is at least its role, an empty name and an empty track.
    const std::uint32_t textureCount = c.readCount(9);
    m_uvTracks.resize(textureCount);
    for (std::uint32_t i = 0; i < textureCount; ++i) {
        const std::int32_t role = c.readI32();
        const std::string name = c.readString();
        m_uvTracks[i].read(c);
        // Looked up by shared key in the package form too. createTextureFromPackage enters
        // textures under that same key, so one loaded from a package earlier is found here instead
        // of being read from a file.
        auto* texture = static_cast<FTextureDX9*>(manager.getOrCreateShared(k_kindTexture, name));
        texture->m_role = role;
        m_textures.push_back(texture);
    }

    const std::uint32_t animationCount = c.readCount(5);
    for (std::uint32_t i = 0; i < animationCount; ++i) {
        const std::int32_t role = c.readI32();
        const std::string name = c.readString();
        // Private in both forms, so the frame offset set below belongs to this material alone.
        auto* animation = static_cast<TextureAnimation*>(
            package ? manager.createFromPackage(k_kindTextureAnimation, HashResourceName(name), *package)
                    : manager.createUnique(k_kindTextureAnimation, name));
        animation->m_textureRole = role;
        for (FTextureDX9* texture : animation->m_textures) texture->m_role = role;
        animation->m_controller.m_frameOffset = static_cast<std::uint32_t>(m_frameOffset);
        m_textureAnimations.push_back(animation);
        // These tracks are read from slot 0 again, over those that came with the textures. With 3
        // tracks present and 2 animation textures, the file form cuts the list to 2 while the
        // package form keeps 3.
        const std::size_t tracks = animation->m_textures.size();
        // Both forms grow the UV list to the animation's textures (never reading past its end).
        if (!package || m_uvTracks.empty() || m_uvTracks.size() < tracks) m_uvTracks.resize(tracks);
        for (std::size_t k = 0; k < tracks; ++k) m_uvTracks[k].read(c);
    }
    m_textureParameters.resize(m_textures.size());
}

void MaterialBase::release() {
    auto& manager = GraphicsResourceManager::instance();
    for (FTextureDX9* texture : m_textures) manager.release(texture);
    for (TextureAnimation* animation : m_textureAnimations) manager.release(animation);
    // Emptied so that a second release cannot give the same uses back twice.
    m_textures.clear();
    m_textureAnimations.clear();
}

void MaterialBase::applyTextures(FEffectPool3DDX9& frame) {
    // An empty slot is skipped without moving the later ones to another stage, and a slot beyond
    // the UV list is applied without a track.
    for (std::size_t i = 0; i < m_textures.size(); ++i)
        if (m_textures[i])
            m_textures[i]->apply(frame, static_cast<std::uint32_t>(i),
                                 i < m_uvTracks.size() ? &m_uvTracks[i] : nullptr);
}

void MaterialBase::createTextures(FEffectPool3DDX9& frame) {
    for (FTextureDX9* texture : m_textures)
        if (texture && !texture->isCreated()) texture->create(frame);
}

bool MaterialBase::setTexture(std::uint32_t slot, const std::string& name, bool shared) {
    auto& manager = GraphicsResourceManager::instance();
    const ResourceKey key{0, HashResourceName(name)};
    if (slot < m_textures.size() && m_textures[slot]) {
        FTextureDX9* current = m_textures[slot];
        // Only the name part of the key is compared, so asking for the same name changes nothing
        // even when one texture is shared and the other private.
        if (current->m_key.high == key.high) return false;
        if (shared) {
            m_textures[slot] = static_cast<FTextureDX9*>(manager.replace(current->m_key, true, k_kindTexture, name));
        } else {
            auto* texture = static_cast<FTextureDX9*>(manager.createUnique(k_kindTexture, name));
            // Does by hand what replace does for the shared case. The old texture is queued only
            // if the manager still holds it, and it stays alive until the queue is settled.
            if (manager.find(current->m_key)) {
                texture->m_previous = current;
                manager.addReplacement(current, texture);
            }
            m_textures[slot] = texture;
        }
        // The new texture feeds what the old one fed. The owner's commit takes the role over
        // again, but a frame settles the replacements first, which may have deleted the old one.
        if (m_textures[slot]) m_textures[slot]->m_role = current->m_role;
        m_texturesReplaced = true;
        return true;
    }
    // Growing leaves null slots between: with 2 textures, setting slot 4 makes 5 slots, and 2 and
    // 3 stay empty.
    if (slot >= m_textures.size()) m_textures.resize(slot + 1, nullptr);
    m_textures[slot] = static_cast<FTextureDX9*>(shared ? manager.getOrCreateShared(k_kindTexture, name)
                                                        : manager.createUnique(k_kindTexture, name));
    m_textureParameters.resize(m_textures.size());
    m_texturesReplaced = false;
    return true;
}

void MaterialBase::takeOverReplacedTextures() {
    for (FTextureDX9* texture : m_textures) {
        // Settling clears m_previous when it deletes the old texture, so a pointer still set here
        // leads to one that settling has not deleted.
        if (!texture || !texture->m_previous) continue;
        texture->m_role = static_cast<FTextureDX9*>(texture->m_previous)->m_role;
        texture->commit();
    }
    m_texturesReplaced = false;
}

// Empty slots do not hold the material back, and a material without textures is ready.
bool MaterialBase::texturesReady() {
    for (FTextureDX9* texture : m_textures)
        if (texture && !texture->isReady()) return false;
    return true;
}
