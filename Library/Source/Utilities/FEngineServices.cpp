#include "Utilities/FEngineServices.h"

std::atomic<FEngineServices*> FEngineServices::s_instance{nullptr};

FEngineServices::FEngineServices() {
    for (auto& slot : m_services) slot.store(nullptr, std::memory_order_relaxed);
    s_instance.store(this, std::memory_order_release);
}

FEngineServices::~FEngineServices() {
    FEngineServices* self = this;
    s_instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

FEngineInterface::FEngineInterface(FEngineServices::Slot slot) : m_slot(nullptr) {
    if (FEngineServices* services = FEngineServices::instance()) {
        m_slot = &services->m_services[slot];
        m_slot->store(this, std::memory_order_release);
    }
}

FEngineInterface::~FEngineInterface() {
    if (!m_slot) return;
    FEngineInterface* self = this;
    m_slot->compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void FEngineInterface::republish() {
    if (m_slot) m_slot->store(this, std::memory_order_release);
}
