// The device's resources: surfaces, textures, vertex and index buffers, vertex declarations.
// Resources may be created, locked and released on any thread. A resource does not keep its
// device alive; it reaches it through a shared link that the device clears when it goes.
#pragma once

#include "Direct3D9/D3D9.h"
#include "Direct3D9/PixelStore.h"
#include "Direct3D9/RefCounted.h"
#include "Direct3D9/VertexInput.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace d3d9 {

struct DeviceLink {
    std::mutex mutex;
    IDirect3DDevice9* device = nullptr;  // none once the device is gone
    std::atomic<int> defaultPoolResources{0};  // must be 0 for a reset
    // Set while the device holds drawing not yet made that reads resources' contents.
    std::atomic<bool> drawingPending{false};

    // Called before a resource's contents change or go: the device makes the drawing it
    // holds first, so that what it draws is what the resources held when it was asked. Any
    // thread; not while holding `mutex`.
    void beforeChange();
};

// A number for the contents of a resource, new whenever they may have changed (locked, written
// through a context, unlocked); never used twice in a process, so that two equal numbers mean
// the same resource with the same contents.
std::uint64_t nextContentId();

// What every resource keeps of its device.
class DeviceBound {
public:
    DeviceBound(std::shared_ptr<DeviceLink> link, D3DPOOL pool);
    ~DeviceBound();
    DeviceBound(const DeviceBound&) = delete;
    DeviceBound& operator=(const DeviceBound&) = delete;

    HRESULT device(IDirect3DDevice9** out) const;
    D3DPOOL pool() const { return m_pool; }

    // Before the resource's contents change (or the resource goes): see DeviceLink::beforeChange.
    void changing() const;
    // After they changed: a new content id.
    void changed() const { m_contentId.store(nextContentId(), std::memory_order_release); }
    std::uint64_t contentId() const { return m_contentId.load(std::memory_order_acquire); }

private:
    std::shared_ptr<DeviceLink> m_link;
    D3DPOOL m_pool;
    mutable std::atomic<std::uint64_t> m_contentId{nextContentId()};
};

// A surface: either a level of a texture, which shares the texture's reference count, or a
// surface of its own (the back buffer).
class Surface final : public IDirect3DSurface9 {
public:
    // Level of `container`; the store belongs to the container.
    Surface(IUnknown* container, PixelStore* store, const DeviceBound* owner, DWORD usage);
    // Standalone surface owning its store, starting with one reference.
    Surface(std::unique_ptr<PixelStore> store, std::shared_ptr<DeviceLink> link, DWORD usage);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* phdc) override;
    HRESULT ReleaseDC(HDC hdc) override;

    PixelStore& store() { return *m_store; }
    ULONG refCount() const { return m_refs.load(); }
    // Changes with the contents of the surface (of the whole texture, for a texture level).
    std::uint64_t contentId() const { return m_owner->contentId(); }

    // Locks the surface to fill it in any pool, as D3DX does when it loads pixels into it (the
    // real one copies through a staging surface); UnlockRect ends it.
    HRESULT lockForUpload(D3DLOCKED_RECT* pLockedRect, const RECT* pRect);

private:
    friend class Texture;  // deletes the surfaces of its levels
    ~Surface();

    IUnknown* m_container;
    PixelStore* m_store;
    std::unique_ptr<PixelStore> m_ownStore;
    std::unique_ptr<DeviceBound> m_ownBinding;
    const DeviceBound* m_owner;
    DWORD m_usage;
    std::atomic<ULONG> m_refs{1};
    HDC m_context = nullptr;
};

class Texture final : public RefCounted<IDirect3DTexture9> {
public:
    Texture(std::shared_ptr<DeviceLink> link, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
            D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return m_binding.device(ppDevice); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;
    // Surface::lockForUpload of a whole level.
    HRESULT lockForUpload(UINT level, D3DLOCKED_RECT* locked);

    UINT levelCount() const { return static_cast<UINT>(m_levels.size()); }
    std::uint64_t contentId() const { return m_binding.contentId(); }
    const PixelStore& level(UINT index) const { return *m_levels[index]; }
    PixelStore& level(UINT index) { return *m_levels[index]; }

private:
    ~Texture() override;

    DeviceBound m_binding;
    std::vector<std::unique_ptr<PixelStore>> m_levels;
    std::vector<Surface*> m_surfaces;
};

// Number of levels of a full chain down to 1x1.
UINT fullChainLength(UINT width, UINT height);

// Bytes of a vertex or index buffer.
class BufferStorage {
public:
    BufferStorage(UINT length, DWORD usage) : m_data(length), m_usage(usage) {}

    HRESULT lock(UINT offset, UINT size, void** data);
    HRESULT unlock();
    const std::uint8_t* data() const { return m_data.data(); }
    UINT size() const { return static_cast<UINT>(m_data.size()); }
    DWORD usage() const { return m_usage; }

private:
    std::vector<std::uint8_t> m_data;
    DWORD m_usage;
    int m_locks = 0;
};

// What vertex and index buffers share: their bytes, locks and device.
template <class Interface, D3DRESOURCETYPE Type>
class BufferResource : public RefCounted<Interface> {
public:
    BufferResource(std::shared_ptr<DeviceLink> link, UINT length, DWORD usage, D3DPOOL pool)
        : m_binding(std::move(link), pool), m_storage(length, usage) {}
    ~BufferResource() override { m_binding.changing(); }

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return m_binding.device(ppDevice); }
    D3DRESOURCETYPE GetType() override { return Type; }
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD) override {
        m_binding.changing();
        const HRESULT hr = m_storage.lock(OffsetToLock, SizeToLock, ppbData);
        m_binding.changed();
        return hr;
    }
    HRESULT Unlock() override {
        m_binding.changed();
        return m_storage.unlock();
    }

    const BufferStorage& storage() const { return m_storage; }
    std::uint64_t contentId() const { return m_binding.contentId(); }

protected:
    DeviceBound m_binding;
    BufferStorage m_storage;
};

class VertexBuffer final : public BufferResource<IDirect3DVertexBuffer9, D3DRTYPE_VERTEXBUFFER> {
public:
    VertexBuffer(std::shared_ptr<DeviceLink> link, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : BufferResource(std::move(link), length, usage, pool), m_fvf(fvf) {}

    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

private:
    DWORD m_fvf;
};

class IndexBuffer final : public BufferResource<IDirect3DIndexBuffer9, D3DRTYPE_INDEXBUFFER> {
public:
    IndexBuffer(std::shared_ptr<DeviceLink> link, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : BufferResource(std::move(link), length, usage, pool), m_format(format) {}

    HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;
    D3DFORMAT format() const { return m_format; }

private:
    D3DFORMAT m_format;
};

class VertexDeclaration final : public RefCounted<IDirect3DVertexDeclaration9> {
public:
    VertexDeclaration(std::shared_ptr<DeviceLink> link, std::vector<D3DVERTEXELEMENT9> elements,
                      const InputLayout& layout)
        : m_binding(std::move(link), D3DPOOL_MANAGED), m_elements(std::move(elements)), m_layout(layout) {}

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return m_binding.device(ppDevice); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;

    const InputLayout& layout() const { return m_layout; }

private:
    DeviceBound m_binding;
    std::vector<D3DVERTEXELEMENT9> m_elements;
    InputLayout m_layout;
};

}  // namespace d3d9
