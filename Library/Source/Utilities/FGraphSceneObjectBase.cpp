#include "Utilities/FGraphSceneObjectBase.h"

FGraphSceneObjectBase::~FGraphSceneObjectBase() { untrack(); }

bool FGraphSceneObjectBase::needsLock() const { return false; }

void FGraphSceneObjectBase::update(std::int32_t, std::int32_t) {}

void FGraphSceneObjectBase::updateSceneObject(std::int32_t now, std::int32_t elapsedMs, FGraphSceneObjectBase& object) {
    if (object.m_pauseCount > 0) elapsedMs = 0;
    if (object.isMarshalled() && object.needsLock()) {
        FScopedLock guard(object.lock());
        object.update(now, elapsedMs);
    } else {
        object.update(now, elapsedMs);
    }
}

void FGraphSceneObjectBase::attach() { m_marshal.store(1, std::memory_order_release); }

void FGraphSceneObjectBase::detach() { m_marshal.store(0, std::memory_order_release); }
