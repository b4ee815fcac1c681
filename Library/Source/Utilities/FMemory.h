// The engine's memory manager. Every block the engine's own code allocates comes from the heap
// registry: a request names a memory kind, the kind table maps it to a heap, and freeing finds
// the owning heap by address range. The process-wide operator new and delete are left alone
// (replacing them would route the libraries' and the test framework's memory here too, and with
// the one heap over the standard functions a block lands in the same place either way); engine
// classes route theirs here by deriving from FHeapObject, and raw blocks use
// FHeapRegistry::allocateKind / FHeapRegistry::free directly.
//
// Threads: any thread may allocate and free. The registry takes no lock: the heaps themselves
// are thread-safe and the last-used heap is only a hint.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// An allocator the registry can hold. Its range is the lowest and highest address it can hand
// out, both inclusive.
class FHeap {
public:
    FHeap(std::uintptr_t low, std::uintptr_t high) : m_low(low), m_high(high) {}
    virtual ~FHeap() = default;
    FHeap(const FHeap&) = delete;
    FHeap& operator=(const FHeap&) = delete;

    // Leaves the registry when registered: its table entry becomes null and the count drops.
    virtual void detach();
    virtual void* allocate(std::size_t size) = 0;
    virtual void free(void* p) = 0;
    virtual void* reallocate(void* p, std::size_t size) = 0;
    // Bytes of memory still available.
    virtual std::uint64_t available() const = 0;
    // Usable size of a block this heap handed out.
    virtual std::size_t blockSize(const void* p) const = 0;

    bool contains(const void* p) const {
        const auto a = reinterpret_cast<std::uintptr_t>(p);
        return a >= m_low && a <= m_high;
    }
    bool isRegistered() const { return m_registered; }

private:
    friend class FHeapRegistry;
    bool m_registered = false;
    std::uintptr_t m_low;
    std::uintptr_t m_high;
};

// The default heap: the standard allocation functions, over the whole address space.
class FCrtHeap final : public FHeap {
public:
    FCrtHeap();
    void* allocate(std::size_t size) override;
    void free(void* p) override;
    void* reallocate(void* p, std::size_t size) override;
    std::uint64_t available() const override;
    std::size_t blockSize(const void* p) const override;
};

// One per process, built on first use and shut down at exit. After shutdown frees do nothing
// and allocations answer null.
class FHeapRegistry {
public:
    static constexpr int k_kindCount = 15;
    static constexpr int k_defaultKind = 0;
    static constexpr int k_gameObjectKind = 1;
    static constexpr int k_maxHeaps = 1;

    static FHeapRegistry& instance();

    // Allocates from the kind's heap (unknown kinds use the default kind); that heap becomes
    // the last-used heap. Null when the heap has no memory; nothing is raised.
    static void* allocateKind(std::size_t size, int kind);
    static void* allocate(std::size_t size) { return allocateKind(size, k_defaultKind); }
    // Frees through the heap whose range holds p, trying the last-used heap first. Null, or a
    // registry without heaps, does nothing.
    static void free(void* p);

    FHeap* heap(int index) const { return index >= 0 && index < k_maxHeaps ? m_heaps[index] : nullptr; }
    int heapCount() const { return m_count; }
    int heapIndexOfKind(int kind) const;
    FHeap* lastUsedHeap() const { return m_lastUsed.load(std::memory_order_relaxed); }

private:
    friend class FHeap;
    FHeapRegistry();
    static void shutdown();
    void remove(FHeap* heap);
    void* allocateFrom(std::size_t size, int kind);
    void freeBlock(void* p);

    FHeap* m_heaps[k_maxHeaps] = {};
    std::atomic<FHeap*> m_lastUsed{nullptr};
    int m_count = 0;
    static const unsigned char s_kindTable[k_kindCount];
};

// Frees the block a pointer member refers to and sets the member to null.
template <class T>
void freeAndNull(T*& member) {
    FHeapRegistry::free(const_cast<void*>(static_cast<const void*>(member)));
    member = nullptr;
}

// Base of engine classes whose instances live in the engine heap. The plain new raises
// std::bad_alloc on failure; `new (std::nothrow)` answers null and skips construction.
class FHeapObject {
public:
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept { FHeapRegistry::free(p); }
    static void operator delete(void* p, const std::nothrow_t&) noexcept { FHeapRegistry::free(p); }
};

// Constructs a T in a block of the given kind; null (no construction) when allocation fails.
template <class T, class... Args>
T* newOfKind(int kind, Args&&... args) {
    void* block = FHeapRegistry::allocateKind(sizeof(T), kind);
    if (!block) return nullptr;
    try {
        return ::new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        FHeapRegistry::free(block);
        throw;
    }
}

// Destroys an object made by newOfKind and returns its block.
template <class T>
void deleteOfKind(T* object) {
    if (!object) return;
    object->~T();
    FHeapRegistry::free(const_cast<void*>(static_cast<const void*>(object)));
}
