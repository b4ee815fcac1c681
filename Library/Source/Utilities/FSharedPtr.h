// Shared handles. Every object that crosses subsystems is held through an FSharedPtr: one
// pointer to a holder that knows how to destroy its object. Readers always go holder -> link ->
// object, so moving the object out of a holder (FOwnerPtr) or re-pointing links
// (FSharedHandle::reset) changes what every handle sees in one step.
//
// Threads: any thread may copy or release a handle (counts are interlocked). A single
// FSharedPtr variable is not itself shared between threads without a lock. Links and objects
// are swapped with single atomic stores, but nothing keeps the old holder or object alive for
// a reader that is still following holder -> link -> object: a reset or a destroy frees them
// at once. Handles that other threads read are reset only while those threads cannot be reading
// them (under a lock both take, or on the one thread that reads them).
#pragma once

#include "Utilities/FMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

class FEventWindows;
struct FWeakLinks;

// The control block behind every handle.
class FSharedPtrHolder : public FHeapObject {
public:
    // Destroys an object of the holder's type. Travels with the object when objects move
    // between holders.
    using Deleter = void (*)(void* object);

    // A holder with count 1 and link to itself, owning object (may be null). Null when the
    // heap has no memory; the object is then destroyed so that nothing leaks.
    static FSharedPtrHolder* create(void* object, Deleter deleter, int kind = FHeapRegistry::k_defaultKind);

    void addRef() noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }
    // The decrement alone: true when the count reached 0 (the caller then deletes the holder).
    bool releaseRef() noexcept { return m_count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    // Decrement, and destroy the holder at 0. Null is ignored.
    static void release(FSharedPtrHolder* holder) noexcept {
        if (holder && holder->releaseRef()) delete holder;
    }

    // The object readers see: through the link.
    void* object() const noexcept { return link()->m_object.load(std::memory_order_acquire); }
    FSharedPtrHolder* link() const noexcept { return m_link.load(std::memory_order_acquire); }
    // The holder's own object, ignoring the link.
    void* ownObject() const noexcept { return m_object.load(std::memory_order_acquire); }
    std::int32_t count() const noexcept { return m_count.load(std::memory_order_acquire); }

    // Exchanges the objects (with their deleters) of two holders, so every sharer of each sees
    // the other's object. The caller keeps other writers of both holders away meanwhile.
    static void swapObjects(FSharedPtrHolder* a, FSharedPtrHolder* b) noexcept;
    // Destroys the object readers see through this holder's link at once; every handle on
    // that holder then reads null.
    void destroyObjectForAll() noexcept;

    // The holder this one follows, or null.
    FSharedPtrHolder* observed() const noexcept;
    // Entries of the observer list (null entries are free places).
    std::size_t observerSlots() const;
    FSharedPtrHolder* observerAt(std::size_t index) const;

    // Removes observer from this holder's observer list and drops the reference it held:
    // true when that was the last one (the holder is then destroyed). False, and nothing
    // changed, when observer does not follow this holder.
    bool detachObserver(FSharedPtrHolder* observer) noexcept;

protected:
    FSharedPtrHolder(void* object, Deleter deleter) noexcept
        : m_object(object), m_deleter(deleter), m_count(1), m_link(this) {}
    // The deleting destructor: the object first, then the weak links, then the holder.
    virtual ~FSharedPtrHolder();

    void replaceObject(void* object, Deleter deleter, void*& oldObject, Deleter& oldDeleter) noexcept;
    FWeakLinks* weakLinks() const noexcept { return m_weakLinks.load(std::memory_order_acquire); }
    FWeakLinks* ensureWeakLinks();
    void freeWeakLinks() noexcept;
    // Clears the observed holder (it must be `from`) and re-points the link at this holder;
    // false when this holder did not follow `from`.
    bool unlinkFrom(FSharedPtrHolder* from) noexcept;

private:
    friend class FSharedHandle;
    friend class FAsyncResult;

    std::atomic<void*> m_object;
    Deleter m_deleter;
    std::atomic<std::int32_t> m_count;
    std::atomic<FSharedPtrHolder*> m_link;
    std::atomic<FWeakLinks*> m_weakLinks{nullptr};
};

// Deleters of the typed factories.
namespace FSharedDeleters {
template <class T>
void deleteObject(void* p) {
    delete static_cast<T*>(p);
}
template <class T>
void destroyAndFree(void* p) {
    T* object = static_cast<T*>(p);
    void* block = object;
    if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<void*>(object);
    object->~T();
    FHeapRegistry::free(block);
}
inline void freeBuffer(void* p) { FHeapRegistry::free(p); }

// The object as a holder stores it: converted to the handle's type T, then untyped. A holder
// destroys it as a T, so an object of a derived type needs T's destructor to be virtual.
template <class T, class U>
void* asStored(U* object) {
    static_assert(std::is_same_v<std::remove_cv_t<U>, std::remove_cv_t<T>> || std::has_virtual_destructor_v<T>,
                  "a derived object needs a virtual destructor in the handle's type");
    T* stored = object;
    return const_cast<void*>(static_cast<const void*>(stored));
}
}  // namespace FSharedDeleters

template <class T>
class FSharedPtr {
public:
    using element_type = T;

    // A null handle (no holder).
    FSharedPtr() noexcept = default;
    FSharedPtr(std::nullptr_t) noexcept {}
    FSharedPtr(const FSharedPtr& other) noexcept : m_holder(other.m_holder) {
        if (m_holder) m_holder->addRef();
    }
    FSharedPtr(FSharedPtr&& other) noexcept : m_holder(std::exchange(other.m_holder, nullptr)) {}
    ~FSharedPtr() { release(); }

    // The same holder: nothing. Otherwise the new holder gains a reference before the old one
    // is released, so an old object that owns the new handle cannot take it down with it.
    FSharedPtr& operator=(const FSharedPtr& other) noexcept {
        if (other.m_holder == m_holder) return *this;
        FSharedPtrHolder* incoming = other.m_holder;
        if (incoming) incoming->addRef();
        FSharedPtrHolder::release(std::exchange(m_holder, incoming));
        return *this;
    }
    FSharedPtr& operator=(FSharedPtr&& other) noexcept {
        if (this == &other) return *this;
        FSharedPtrHolder* incoming = std::exchange(other.m_holder, nullptr);
        if (incoming == m_holder) {
            if (incoming) incoming->releaseRef();  // the two references were one too many; count stays >= 1
            return *this;
        }
        FSharedPtrHolder::release(std::exchange(m_holder, incoming));
        return *this;
    }

    // Drops this handle's reference; the handle becomes null.
    void release() noexcept { FSharedPtrHolder::release(std::exchange(m_holder, nullptr)); }

    T* get() const noexcept { return m_holder ? static_cast<T*>(m_holder->object()) : nullptr; }
    T* operator->() const noexcept { return get(); }
    template <class U = T>
    requires(!std::is_void_v<U>) U& operator*() const noexcept { return *get(); }
    // True when the handle reaches an object (an empty holder counts as nothing).
    explicit operator bool() const noexcept { return get() != nullptr; }
    bool isNull() const noexcept { return m_holder == nullptr; }
    FSharedPtrHolder* holder() const noexcept { return m_holder; }

    // Takes over a reference the caller already holds on holder (which must hold a T).
    static FSharedPtr fromHolder(FSharedPtrHolder* holder) noexcept {
        FSharedPtr p;
        p.m_holder = holder;
        return p;
    }
    // Gives this handle's reference to the caller.
    FSharedPtrHolder* detachHolder() noexcept { return std::exchange(m_holder, nullptr); }

    // Wraps an object made with new; the holder destroys it with delete (through T's virtual
    // destructor when object is of a derived type).
    template <class U>
    static FSharedPtr wrap(U* object) {
        return fromHolder(FSharedPtrHolder::create(FSharedDeleters::asStored<T>(object),
                                                   &FSharedDeleters::deleteObject<std::remove_cv_t<T>>));
    }
    // Adopts an object made with newOfKind; the holder runs its destructor and frees its block.
    template <class U>
    static FSharedPtr adopt(U* object) {
        return fromHolder(FSharedPtrHolder::create(FSharedDeleters::asStored<T>(object),
                                                   &FSharedDeleters::destroyAndFree<std::remove_cv_t<T>>));
    }
    // A holder with no object, to be filled later.
    static FSharedPtr empty() { return fromHolder(FSharedPtrHolder::create(nullptr, nullptr)); }

private:
    FSharedPtrHolder* m_holder = nullptr;
};

template <class T, class U>
bool operator==(const FSharedPtr<T>& a, const FSharedPtr<U>& b) noexcept {
    return a.holder() == b.holder();
}

// Orders shared handles by their holders, so that a set holds each handle once.
struct FHandleOrder {
    template <class T>
    bool operator()(const FSharedPtr<T>& a, const FSharedPtr<T>& b) const {
        return a.holder() < b.holder();
    }
};

// A new T in the engine heap, held by a new holder; null when the heap has no memory.
template <class T, class... Args>
FSharedPtr<T> makeSharedPtr(Args&&... args) {
    T* object = newOfKind<T>(FHeapRegistry::k_defaultKind, std::forward<Args>(args)...);
    if (!object) return {};
    return FSharedPtr<T>::adopt(object);
}

// A raw engine-heap buffer; the holder frees it. A null buffer gives an empty handle.
template <class T = void>
FSharedPtr<T> wrapBuffer(T* buffer) {
    return FSharedPtr<T>::fromHolder(
        FSharedPtrHolder::create(FSharedDeleters::asStored<T>(buffer), &FSharedDeleters::freeBuffer));
}

// An owning handle: releasing an owning one destroys the object at once for every sharer
// (their handles then read null); a borrowed one behaves like an FSharedPtr. Move-only.
template <class T>
class FOwnerPtr {
public:
    FOwnerPtr() = default;
    explicit FOwnerPtr(FSharedPtr<T> handle, bool borrowed = false)
        : m_handle(std::move(handle)), m_borrowed(borrowed) {}
    FOwnerPtr(FOwnerPtr&& other) noexcept : m_handle(std::move(other.m_handle)), m_borrowed(other.m_borrowed) {}
    FOwnerPtr& operator=(FOwnerPtr&& other) noexcept {
        if (this != &other) {
            release();
            m_handle = std::move(other.m_handle);
            m_borrowed = other.m_borrowed;
        }
        return *this;
    }
    ~FOwnerPtr() { release(); }

    void release() noexcept {
        if (!m_borrowed && m_handle.holder()) m_handle.holder()->destroyObjectForAll();
        m_handle.release();
    }

    T* get() const noexcept { return m_handle.get(); }
    T* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }
    bool isBorrowed() const noexcept { return m_borrowed; }
    // A plain handle on the same holder, for a sharer.
    FSharedPtr<T> share() const noexcept { return m_handle; }

private:
    FSharedPtr<T> m_handle;
    bool m_borrowed = false;
};

// A handle kept in a keyed table.
template <class T>
struct FKeyedSharedPtr {
    FKeyedSharedPtr(std::int32_t key, const FSharedPtr<T>& handle) : m_key(key), m_handle(handle) {}
    std::int32_t m_key;
    FSharedPtr<T> m_handle;
};

// From node, follows the chain of parents until a node whose handle at `place` reaches an
// object, and returns that object (null when the chain ends first).
template <class Node, class T>
T* findComponent(const Node* node, Node* Node::*parent, FSharedPtr<T> Node::*place) {
    for (; node; node = node->*parent) {
        if (T* found = (node->*place).get()) return found;
    }
    return nullptr;
}

// A holder followed by a gate (an engine event): results produced on another thread, and
// linked handles. The gate is constructed open. A producer closes it (take) before handing the
// result to its worker; the completion opens it again. Readers of an object that another
// thread fills wait on it. Every wait goes through the engine's wait routine. Any thread.
class FAsyncResult : public FSharedPtrHolder {
public:
    // The asynchronous-result holder behind a handle, or null for other holders.
    static FAsyncResult* of(FSharedPtrHolder* holder) noexcept { return dynamic_cast<FAsyncResult*>(holder); }

    // Closes the gate, waiting while it is closed. Nothing for handles of other holders.
    template <class T>
    static void take(const FSharedPtr<T>& result) {
        takeGate(result.holder());
    }
    // Opens the gate.
    template <class T>
    static void set(const FSharedPtr<T>& result) {
        setGate(result.holder());
    }
    // Consumer side: waits for the gate, leaves it open for later waits, and returns the
    // object through the link.
    template <class T>
    static T* wait(const FSharedPtr<T>& result) {
        takeGate(result.holder());
        setGate(result.holder());
        return result.get();
    }
    static void takeGate(FSharedPtrHolder* holder);
    static void setGate(FSharedPtrHolder* holder);

    // Producer side: detaches observer from the result (when it follows it), opens the gate
    // and drops one reference: the observer's when it was detached, else the caller's own.
    // True when that was the last reference; the result has then been destroyed.
    static bool complete(FAsyncResult* result, FSharedPtrHolder* observer);

    // A result owning object (may be null); null when the heap has no memory.
    static FAsyncResult* create(void* object, Deleter deleter);

protected:
    FAsyncResult(void* object, Deleter deleter, FEventWindows* gate) noexcept
        : FSharedPtrHolder(object, deleter), m_gate(gate) {}
    ~FAsyncResult() override;

private:
    FEventWindows* m_gate;
};

// A new asynchronous result holding object (may be null); the holder destroys it with delete,
// or frees it as an engine-heap buffer for a result of raw memory (T = void).
template <class T>
FSharedPtr<T> makeAsyncResult(T* object = nullptr) {
    FSharedPtrHolder::Deleter deleter;
    if constexpr (std::is_void_v<T>) deleter = &FSharedDeleters::freeBuffer;
    else deleter = &FSharedDeleters::deleteObject<std::remove_cv_t<T>>;
    return FSharedPtr<T>::fromHolder(FAsyncResult::create(FSharedDeleters::asStored<T>(object), deleter));
}

// Linked handles: a handle that reads another holder's object until it is reset to one of its
// own. A linked handle keeps its target alive. reset and propagateTarget run on the thread
// that produced the new object.
class FSharedHandle {
public:
    // A new handle following target (null target: an empty asynchronous result).
    template <class T>
    static FSharedPtr<T> create(const FSharedPtr<T>& target) {
        return FSharedPtr<T>::fromHolder(createLinked(target.holder()));
    }
    static FSharedPtrHolder* createLinked(FSharedPtrHolder* target);

    // Enters handle into target's observer list (first free entry, else appended) and makes
    // it read target's object; target gains a reference.
    static void attach(FSharedPtrHolder* handle, FSharedPtrHolder* target);

    // Gives the handle a new object of its own (destroyed later with delete): the new object
    // and links are published first, then the handle stops following its former target (one
    // reference less on it), and the former object of its own is destroyed last.
    template <class T, class U>
    static void reset(const FSharedPtr<T>& handle, U* object) {
        resetObject(handle.holder(), FSharedDeleters::asStored<T>(object),
                    &FSharedDeleters::deleteObject<std::remove_cv_t<T>>);
    }
    // The same with a raw engine-heap buffer (the former one is freed, not destroyed).
    template <class T>
    static void resetBuffer(const FSharedPtr<T>& handle, void* buffer) {
        resetObject(handle.holder(), buffer, &FSharedDeleters::freeBuffer);
    }
    static void resetObject(FSharedPtrHolder* handle, void* object, FSharedPtrHolder::Deleter deleter);

    // Points every observer (depth first) at handle's link.
    static void propagateTarget(FSharedPtrHolder* handle);
};
