#include "Utilities/FMemory.h"

#include "Win32/Windows.h"

#include <cstdlib>
#include <limits>
#include <malloc.h>

// Every kind lands in the one heap this program has; the table keeps room for heaps per kind.
const unsigned char FHeapRegistry::s_kindTable[FHeapRegistry::k_kindCount] = {0, 0, 0, 0, 0, 0, 0, 0,
                                                                              0, 0, 0, 0, 0, 0, 0};

namespace {

// Static storage: the registry and its default heap outlive every static object that frees
// through them, and the registry is never destroyed in the language sense (shutdown only
// empties its table), so a late free is harmless.
alignas(FHeapRegistry) unsigned char g_registryStorage[sizeof(FHeapRegistry)];
alignas(FCrtHeap) unsigned char g_crtHeapStorage[sizeof(FCrtHeap)];

}  // namespace

void FHeap::detach() {
    if (!m_registered) return;
    FHeapRegistry::instance().remove(this);
    m_registered = false;
}

FCrtHeap::FCrtHeap() : FHeap(0, std::numeric_limits<std::uintptr_t>::max()) {}

void* FCrtHeap::allocate(std::size_t size) { return std::malloc(size); }

void FCrtHeap::free(void* p) { std::free(p); }

void* FCrtHeap::reallocate(void* p, std::size_t size) { return std::realloc(p, size); }

std::uint64_t FCrtHeap::available() const {
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    return status.dwAvailVirtual;
}

std::size_t FCrtHeap::blockSize(const void* p) const { return p ? malloc_usable_size(const_cast<void*>(p)) : 0; }

FHeapRegistry::FHeapRegistry() {
    FHeap* crt = ::new (g_crtHeapStorage) FCrtHeap();
    m_heaps[0] = crt;
    crt->m_registered = true;
    m_count = 1;
    m_lastUsed.store(crt, std::memory_order_relaxed);
}

FHeapRegistry& FHeapRegistry::instance() {
    static FHeapRegistry* registry = [] {
        FHeapRegistry* r = ::new (g_registryStorage) FHeapRegistry();
        std::atexit(&FHeapRegistry::shutdown);
        return r;
    }();
    return *registry;
}

void FHeapRegistry::shutdown() {
    FHeapRegistry& r = instance();
    if (FHeap* h = r.m_heaps[0]) h->detach();
    for (FHeap*& h : r.m_heaps) h = nullptr;
    r.m_lastUsed.store(nullptr, std::memory_order_relaxed);
    r.m_count = 0;
}

void FHeapRegistry::remove(FHeap* heap) {
    for (FHeap*& h : m_heaps) {
        if (h == heap) {
            h = nullptr;
            --m_count;
        }
    }
    FHeap* expected = heap;
    m_lastUsed.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
}

int FHeapRegistry::heapIndexOfKind(int kind) const {
    if (kind < 0 || kind >= k_kindCount) kind = k_defaultKind;
    return s_kindTable[kind];
}

void* FHeapRegistry::allocateKind(std::size_t size, int kind) { return instance().allocateFrom(size, kind); }

void FHeapRegistry::free(void* p) {
    if (p) instance().freeBlock(p);
}

void* FHeapRegistry::allocateFrom(std::size_t size, int kind) {
    FHeap* heap = m_heaps[heapIndexOfKind(kind)];
    if (!heap) return nullptr;
    m_lastUsed.store(heap, std::memory_order_relaxed);
    return heap->allocate(size);
}

void FHeapRegistry::freeBlock(void* p) {
    if (!m_heaps[0]) return;
    FHeap* heap = m_lastUsed.load(std::memory_order_relaxed);
    if (!heap || !heap->contains(p)) {
        // Scan; a pointer outside every range goes to the last heap examined.
        for (FHeap* h : m_heaps) {
            if (!h) continue;
            heap = h;
            if (h->contains(p)) break;
        }
        m_lastUsed.store(heap, std::memory_order_relaxed);
    }
    heap->free(p);
}

void* FHeapObject::operator new(std::size_t size) {
    if (void* p = FHeapRegistry::allocate(size)) return p;
    throw std::bad_alloc();
}

void* FHeapObject::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return FHeapRegistry::allocate(size);
}
