/*
 * Backs surfaces, textures and buffers with plain memory: pixels live in PixelStore objects,
 * vertex and index bytes in BufferStorage. Locks and drawing contexts go through a DeviceBound,
 * which first lets the device make its pending drawing and then takes a new content id; ending the
 * access takes another. Texture methods check the level and hand over to that level's Surface,
 * which works on the texture's own store and binding. The DeviceLink shared with the device ties
 * these together, and its mutex guards the device pointer.
 */
#include "Direct3D9/Resources.h"

#include "Direct3D9/Device.h"
#include "Direct3D9/GdiContext.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {

// One counter serves the whole process and starts at 1. Relaxed order is enough because only
// uniqueness matters here; changed() publishes the number with a release store.
std::uint64_t nextContentId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void DeviceLink::beforeChange() {
    // The common case, with nothing pending, ends here without touching the mutex.
    if (!drawingPending.load(std::memory_order_acquire)) return;
    IDirect3DDevice9* owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        owner = device;
        if (!owner) return;
        // The reference keeps the device alive once the mutex is dropped, so the drawing can run
        // unlocked and still have a valid device.
        owner->AddRef();
    }
    static_cast<Device*>(owner)->makePendingDrawing();
    owner->Release();
}

DeviceBound::DeviceBound(std::shared_ptr<DeviceLink> link, D3DPOOL pool) : m_link(std::move(link)), m_pool(pool) {
    // Reads m_link because `link` was moved from. The destructor takes back this count for the
    // same pool, so the total follows the live default-pool resources.
    if (m_pool == D3DPOOL_DEFAULT) ++m_link->defaultPoolResources;
}

DeviceBound::~DeviceBound() {
    if (m_pool == D3DPOOL_DEFAULT) --m_link->defaultPoolResources;
}

// The order matters: pending drawing must still find the old contents under the old id before a
// new id is taken.
void DeviceBound::changing() const {
    m_link->beforeChange();
    changed();
}

HRESULT DeviceBound::device(IDirect3DDevice9** out) const {
    if (!out) return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(m_link->mutex);
    *out = m_link->device;
    // Here *out is already null, so a caller never sees a stale pointer. Otherwise the reference
    // is taken under the mutex and belongs to the caller.
    if (!*out) return D3DERR_INVALIDCALL;
    (*out)->AddRef();
    return D3D_OK;
}

// --- Surface ---------------------------------------------------------------------------------

Surface::Surface(IUnknown* container, PixelStore* store, const DeviceBound* owner, DWORD usage)
    : m_container(container), m_store(store), m_owner(owner), m_usage(usage) {}

// Relies on the member order in the class: m_store reads the pointer before m_ownStore takes it
// over, and m_ownBinding exists before m_owner points to it.
Surface::Surface(std::unique_ptr<PixelStore> store, std::shared_ptr<DeviceLink> link, DWORD usage)
    : m_container(nullptr),
      m_store(store.get()),
      m_ownStore(std::move(store)),
      m_ownBinding(std::make_unique<DeviceBound>(std::move(link), D3DPOOL_DEFAULT)),
      m_owner(m_ownBinding.get()),
      m_usage(usage) {}

Surface::~Surface() {
    // A context still open is closed while the store exists; an owned store is destroyed only
    // after this body.
    if (m_context) closeContext(m_context, *m_store);
}

ULONG Surface::AddRef() {
    if (m_container) return m_container->AddRef();
    return ++m_refs;
}

ULONG Surface::Release() {
    // Dropping the last reference destroys the texture, which deletes this surface, so no member
    // may be used after this call.
    if (m_container) return m_container->Release();
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT Surface::GetDevice(IDirect3DDevice9** ppDevice) { return m_owner->device(ppDevice); }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = D3DSURFACE_DESC{m_store->format(), D3DRTYPE_SURFACE, m_usage, m_owner->pool(), D3DMULTISAMPLE_NONE, 0,
                             m_store->width(),  m_store->height()};
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    // A texture level in the default pool locks only when the texture is dynamic.
    if (m_container && m_owner->pool() == D3DPOOL_DEFAULT && !(m_usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    // Runs before the lock is tried, so even a lock that fails makes pending drawing and changes
    // the content id.
    m_owner->changing();
    return m_store->lock(pLockedRect, pRect, Flags);
}

// Leaves out the pool and usage test of LockRect, so it also fills levels of non-dynamic
// default-pool textures.
HRESULT Surface::lockForUpload(D3DLOCKED_RECT* pLockedRect, const RECT* pRect) {
    m_owner->changing();
    return m_store->lock(pLockedRect, pRect, 0);
}

HRESULT Surface::UnlockRect() {
    // The caller wrote through the pointer after the lock took its id; anything cached in between
    // under that id must not pass for the final pixels.
    m_owner->changed();
    return m_store->unlock();
}

HRESULT Surface::GetDC(HDC* phdc) {
    if (!phdc) return D3DERR_INVALIDCALL;
    m_owner->changing();
    HDC hdc = openContext(*m_store);
    if (!hdc) return D3DERR_INVALIDCALL;
    m_context = hdc;
    *phdc = hdc;
    return D3D_OK;
}

HRESULT Surface::ReleaseDC(HDC hdc) {
    // Only the context handed out by GetDC is closed. If closing fails, m_context stays set and
    // the destructor tries again.
    if (!hdc || hdc != m_context || !closeContext(hdc, *m_store)) return D3DERR_INVALIDCALL;
    m_context = nullptr;
    m_owner->changed();
    return D3D_OK;
}

// --- Texture ---------------------------------------------------------------------------------

UINT fullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    // Each side halves, rounding down, and stops at 1: 8x2 goes to 4x1, 2x1 and 1x1, which makes 4
    // levels.
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

Texture::Texture(std::shared_ptr<DeviceLink> link, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                 D3DPOOL pool)
    : m_binding(std::move(link), pool) {
    for (UINT i = 0; i < levels; ++i) {
        m_levels.push_back(std::make_unique<PixelStore>(format, width, height));
        // The surface keeps raw pointers to the store and to m_binding. The store sits behind a
        // unique_ptr, so its address holds while m_levels grows.
        m_surfaces.push_back(new Surface(this, m_levels.back().get(), &m_binding, usage));
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
}

Texture::~Texture() {
    // Pending drawing may still read the levels, so it is made first. The surfaces go next, since
    // closing their contexts needs the stores, which are destroyed after this body.
    m_binding.changing();
    for (Surface* s : m_surfaces) delete s;
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    if (Level >= m_levels.size()) return D3DERR_INVALIDCALL;
    return m_surfaces[Level]->GetDesc(pDesc);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
    if (!ppSurfaceLevel || Level >= m_levels.size()) return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = m_surfaces[Level];
    // The surface shares the texture's count, so this is the reference the caller gives back
    // through the surface's Release.
    AddRef();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    if (Level >= m_levels.size()) return D3DERR_INVALIDCALL;
    return m_surfaces[Level]->LockRect(pLockedRect, pRect, Flags);
}

HRESULT Texture::lockForUpload(UINT level, D3DLOCKED_RECT* locked) {
    if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
    return m_surfaces[level]->lockForUpload(locked, nullptr);
}

HRESULT Texture::UnlockRect(UINT Level) {
    if (Level >= m_levels.size()) return D3DERR_INVALIDCALL;
    return m_surfaces[Level]->UnlockRect();
}

// --- Buffers ---------------------------------------------------------------------------------

HRESULT BufferStorage::lock(UINT offset, UINT size, void** data) {
    if (!data) return D3DERR_INVALIDCALL;
    // Comparing with the space left avoids overflow in offset + size. In a 100-byte buffer, offset
    // 90 with size 20 fails because 20 > 10.
    if (offset > m_data.size() || size > m_data.size() - offset) return D3DERR_INVALIDCALL;
    if (size == 0) size = static_cast<UINT>(m_data.size()) - offset;  // to the end
    *data = m_data.data() + offset;
    ++m_locks;
    return D3D_OK;
}

HRESULT BufferStorage::unlock() {
    // Locks are counted, so they may nest, and each needs its own unlock.
    if (m_locks == 0) return D3DERR_INVALIDCALL;
    --m_locks;
    return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_storage.usage(),
                                  m_binding.pool(),  m_storage.size(),      m_fvf};
    return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = D3DINDEXBUFFER_DESC{m_format, D3DRTYPE_INDEXBUFFER, m_storage.usage(), m_binding.pool(), m_storage.size()};
    return D3D_OK;
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) {
    if (!pNumElements) return D3DERR_INVALIDCALL;
    // A null pElement asks for the count alone. No capacity is passed, so the array must have room
    // for all elements.
    if (pElement) std::copy(m_elements.begin(), m_elements.end(), pElement);
    *pNumElements = static_cast<UINT>(m_elements.size());
    return D3D_OK;
}

}  // namespace d3d9
