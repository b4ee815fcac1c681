#include "Utilities/FSharedPtr.h"

#include "Utilities/FSyncWindows.h"

#include <algorithm>
#include <vector>

// Allocated on first need. The observer list has its own lock, so that observers may come and
// go on any thread, also while a producer holds the holder's gate.
struct FWeakLinks : FHeapObject {
    std::atomic<FSharedPtrHolder*> m_observed{nullptr};  // the holder this one follows
    std::vector<FSharedPtrHolder*> m_observers;  // null entries are free places
    mutable FMutexWindows m_lock;
};

FSharedPtrHolder* FSharedPtrHolder::create(void* object, Deleter deleter, int kind) {
    void* block = FHeapRegistry::allocateKind(sizeof(FSharedPtrHolder), kind);
    if (!block) {
        if (object && deleter) deleter(object);
        return nullptr;
    }
    return ::new (block) FSharedPtrHolder(object, deleter);
}

FSharedPtrHolder::~FSharedPtrHolder() {
    if (void* object = m_object.load(std::memory_order_acquire); object && m_deleter) m_deleter(object);
    if (FWeakLinks* w = weakLinks()) {
        if (FSharedPtrHolder* observed = w->m_observed.load(std::memory_order_acquire);
            observed && unlinkFrom(observed))
            release(observed);
    }
    freeWeakLinks();
}

void FSharedPtrHolder::replaceObject(void* object, Deleter deleter, void*& oldObject, Deleter& oldDeleter) noexcept {
    oldDeleter = m_deleter;
    m_deleter = deleter;
    oldObject = m_object.exchange(object, std::memory_order_acq_rel);
}

void FSharedPtrHolder::swapObjects(FSharedPtrHolder* a, FSharedPtrHolder* b) noexcept {
    if (!a || !b || a == b) return;
    void* aObject;
    Deleter aDeleter;
    a->replaceObject(b->ownObject(), b->m_deleter, aObject, aDeleter);
    void* ignored;
    Deleter ignoredDeleter;
    b->replaceObject(aObject, aDeleter, ignored, ignoredDeleter);
}

void FSharedPtrHolder::destroyObjectForAll() noexcept {
    void* object;
    Deleter deleter;
    link()->replaceObject(nullptr, nullptr, object, deleter);
    if (object && deleter) deleter(object);
}

FWeakLinks* FSharedPtrHolder::ensureWeakLinks() {
    FWeakLinks* current = weakLinks();
    if (current) return current;
    FWeakLinks* fresh = new FWeakLinks;
    if (!m_weakLinks.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) {
        delete fresh;
        return current;
    }
    return fresh;
}

void FSharedPtrHolder::freeWeakLinks() noexcept { delete m_weakLinks.exchange(nullptr, std::memory_order_acq_rel); }

FSharedPtrHolder* FSharedPtrHolder::observed() const noexcept {
    FWeakLinks* w = weakLinks();
    return w ? w->m_observed.load(std::memory_order_acquire) : nullptr;
}

std::size_t FSharedPtrHolder::observerSlots() const {
    FWeakLinks* w = weakLinks();
    if (!w) return 0;
    FScopedLock guard(w->m_lock);
    return w->m_observers.size();
}

FSharedPtrHolder* FSharedPtrHolder::observerAt(std::size_t index) const {
    FWeakLinks* w = weakLinks();
    if (!w) return nullptr;
    FScopedLock guard(w->m_lock);
    return index < w->m_observers.size() ? w->m_observers[index] : nullptr;
}

bool FSharedPtrHolder::unlinkFrom(FSharedPtrHolder* from) noexcept {
    FWeakLinks* w = weakLinks();
    FSharedPtrHolder* expected = from;
    // Whoever clears the observed pointer owns the reference it stood for.
    if (!w || !from || !w->m_observed.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
        return false;
    FWeakLinks* fromLinks = from->weakLinks();
    FScopedLock guard(fromLinks->m_lock);
    std::replace(fromLinks->m_observers.begin(), fromLinks->m_observers.end(), this,
                 static_cast<FSharedPtrHolder*>(nullptr));
    // Under the former target's lock, so its propagation cannot point this holder back at it.
    m_link.store(this, std::memory_order_release);
    return true;
}

bool FSharedPtrHolder::detachObserver(FSharedPtrHolder* observer) noexcept {
    if (!observer || !observer->unlinkFrom(this)) return false;
    FSharedHandle::propagateTarget(observer);
    if (!releaseRef()) return false;
    delete this;
    return true;
}

FAsyncResult* FAsyncResult::create(void* object, Deleter deleter) {
    FEventWindows* gate = nullptr;
    try {
        gate = new FEventWindows(true);
    } catch (...) {
        if (object && deleter) deleter(object);
        throw;
    }
    FAsyncResult* result = new (std::nothrow) FAsyncResult(object, deleter, gate);
    if (!result) {
        delete gate;
        if (object && deleter) deleter(object);
    }
    return result;
}

FAsyncResult::~FAsyncResult() { delete m_gate; }

void FAsyncResult::takeGate(FSharedPtrHolder* holder) {
    if (FAsyncResult* result = of(holder)) result->m_gate->wait();
}

void FAsyncResult::setGate(FSharedPtrHolder* holder) {
    if (FAsyncResult* result = of(holder)) result->m_gate->set();
}

bool FAsyncResult::complete(FAsyncResult* result, FSharedPtrHolder* observer) {
    if (!result) return false;
    if (observer && observer->unlinkFrom(result)) FSharedHandle::propagateTarget(observer);
    result->m_gate->set();
    if (!result->releaseRef()) return false;
    delete result;
    return true;
}

FSharedPtrHolder* FSharedHandle::createLinked(FSharedPtrHolder* target) {
    FAsyncResult* handle = FAsyncResult::create(nullptr, nullptr);
    if (handle && target) attach(handle, target);
    return handle;
}

void FSharedHandle::attach(FSharedPtrHolder* handle, FSharedPtrHolder* target) {
    if (!handle || !target || handle == target) return;
    FWeakLinks* targetLinks = target->ensureWeakLinks();
    FWeakLinks* handleLinks = handle->ensureWeakLinks();
    FSharedPtrHolder* previous = handleLinks->m_observed.load(std::memory_order_acquire);
    if (previous == target) return;
    if (previous && handle->unlinkFrom(previous)) FSharedPtrHolder::release(previous);

    target->addRef();
    handleLinks->m_observed.store(target, std::memory_order_release);
    {
        FScopedLock guard(targetLinks->m_lock);
        auto& list = targetLinks->m_observers;
        auto freePlace = std::find(list.begin(), list.end(), nullptr);
        if (freePlace != list.end()) *freePlace = handle;
        else list.push_back(handle);
        handle->m_link.store(target->link(), std::memory_order_release);
    }
    propagateTarget(handle);
}

void FSharedHandle::resetObject(FSharedPtrHolder* handle, void* object, FSharedPtrHolder::Deleter deleter) {
    if (!handle) {
        if (object && deleter) deleter(object);
        return;
    }
    void* oldObject;
    FSharedPtrHolder::Deleter oldDeleter;
    handle->replaceObject(object, deleter, oldObject, oldDeleter);
    FSharedPtrHolder* target = handle->observed();
    const bool detached = target && handle->unlinkFrom(target);
    propagateTarget(handle);
    if (detached) FSharedPtrHolder::release(target);
    if (oldObject && oldDeleter) oldDeleter(oldObject);
}

void FSharedHandle::propagateTarget(FSharedPtrHolder* handle) {
    FWeakLinks* w = handle ? handle->weakLinks() : nullptr;
    if (!w) return;
    FScopedLock guard(w->m_lock);
    FSharedPtrHolder* link = handle->link();
    for (FSharedPtrHolder* observer : w->m_observers) {
        if (!observer) continue;
        observer->m_link.store(link, std::memory_order_release);
        propagateTarget(observer);
    }
}
