// FTextureDX9 (resource kind 9): a texture of the 3D back end, loaded from a file or a package
// block and made into a device texture the first time a frame needs it; applied to a texture
// stage and to the effect texture of its role. Loaded by the thread that loads the resources,
// created and applied by the drawing thread.
#pragma once

#include "Graphics3D/GraphicsResource.h"
#include "Graphics3D/Tracks.h"

#include "Direct3D9/D3D9.h"

#include <atomic>
#include <cstdint>
#include <vector>

class FEffectPool3DDX9;

class FTextureDX9 : public GraphicsResource {
public:
    enum State : std::int32_t { k_loading = 0, k_ready = 1, k_failed = 2 };
    // Which effect texture it feeds.
    enum Role : std::int32_t { k_base = 1, k_mask = 5, k_opacity = 6, k_warp = 11, k_secondBase = 12 };

    ~FTextureDX9() override;

    bool isReady() override { return m_loadState == k_ready; }
    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromPackageByName(const std::string& name, ResourcePackage& package) override;
    void release() override {}

    // The device texture from the file's data, once; false when the device refuses it.
    bool create(FEffectPool3DDX9& frame);
    bool isCreated() const { return m_created; }
    // SetTexture on `stage` and the effect texture and flags of the role; with the frame's texture
    // animation and a UV track of at least two keys, the UV matrix of the role.
    void apply(FEffectPool3DDX9& frame, std::uint32_t stage, UvTransformTrack* uvTrack);

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_role = 0;
    IDirect3DTexture9* m_texture = nullptr;
    std::vector<std::uint8_t> m_data;  // the file (until the device texture exists)
    bool m_created = false;
    std::atomic<std::int32_t> m_loadState{k_loading};
};
