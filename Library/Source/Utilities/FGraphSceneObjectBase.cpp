#include "Utilities/FGraphSceneObjectBase.h"

FGraphSceneObjectBase::~FGraphSceneObjectBase() { untrack(); }

bool FGraphSceneObjectBase::needsLock() const { return false; }

void FGraphSceneObjectBase::update(std::int32_t, std::int32_t) {}

void FGraphSceneObjectBase::attach() { m_marshal.store(1, std::memory_order_release); }

void FGraphSceneObjectBase::detach() { m_marshal.store(0, std::memory_order_release); }
