#include "Utilities/FEngineServices.h"

#include "Win32/Windows.h"

std::atomic<FEngineServices*> FEngineServices::s_instance{nullptr};

FEngineServices::FEngineServices() {
    for (auto& slot : m_services) slot.store(nullptr, std::memory_order_relaxed);
}

FEngineServices::~FEngineServices() { withdrawTable(); }

void FEngineServices::publishTable() { s_instance.store(this, std::memory_order_release); }

void FEngineServices::withdrawTable() {
    FEngineServices* self = this;
    s_instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

FEngineInterface::FEngineInterface(FEngineServices::Slot slot, Publishing publishing)
    : m_slotIndex(slot), m_engine(FEngineServices::instance()) {
    if (publishing == k_publishNow) publish();
}

FEngineInterface::~FEngineInterface() { withdraw(); }

void FEngineInterface::publish() {
    if (m_engine) m_engine->m_services[m_slotIndex].store(this, std::memory_order_release);
}

void FEngineInterface::withdraw() {
    if (!m_engine) return;
    FEngineInterface* self = this;
    // Sequentially consistent, as FServiceUse's count and read are: either a user's read comes
    // after the clear (and finds no service) or this wait sees the user's count.
    if (!m_engine->m_services[m_slotIndex].compare_exchange_strong(self, nullptr, std::memory_order_seq_cst)) return;
    // Users that read the slot before it was cleared finish their call first.
    while (m_engine->m_serviceUsers[m_slotIndex].load(std::memory_order_seq_cst) != 0) Sleep(0);
}
