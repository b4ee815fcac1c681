// The Direct3D material of a 2D image: a managed A8R8G8B8 texture holding a copy of the pixels
// of the image that owns them (rows bottom-up, as images store them). The graphics module builds
// it on request, registers it in its device-object registry and attaches it to the image. Its
// texture is never released by the material itself: unlinking hands it to the module's release
// queue, and the main thread releases it inside the next drawn frame.
#pragma once

#include "Images/FMaterial.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSharedPtr.h"

#include <atomic>
#include <cstdint>

class FDeviceObjectRegistry;
class FImage;
struct IDirect3DDevice9;
struct IDirect3DTexture9;

class FMaterialDX9 final : public FMaterial, public FHeapObject {
public:
    // Any thread. Raises "Only supporting BGRA" unless the image's pixels are in format 9. When
    // the texture cannot be created the material stays invalid and is not registered.
    FMaterialDX9(const FImage& image, IDirect3DDevice9* device, FDeviceObjectRegistry& registry);
    // Any thread: unlinks.
    ~FMaterialDX9() override;

    void unlink() override;
    bool isValid() const override { return texture() != nullptr; }

    // Size of the texture's top level as the device made it; 0 until it exists.
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    // Main thread, while drawing: the texture, null once unlinked. A texture read before the
    // unlink stays alive until the next drawn frame drains the release queue.
    IDirect3DTexture9* texture() const { return m_texture.load(std::memory_order_acquire); }

private:
    friend class FDeviceObjectRegistry;

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::atomic<FDeviceObjectRegistry*> m_registry{nullptr};
    std::atomic<IDirect3DTexture9*> m_texture{nullptr};
};

// Builds the material of an image and, when it is valid, attaches it to the image (to the image
// that owns the pixels when the image shares another's). Any thread; raises as the constructor.
void createImageMaterial(const FSharedPtr<FImage>& image, IDirect3DDevice9* device, FDeviceObjectRegistry& registry);
