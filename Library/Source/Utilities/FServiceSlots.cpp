#include "Utilities/FServiceSlots.h"

#include <atomic>

namespace {

std::atomic<FServiceSlotReader> g_reader{nullptr};

}  // namespace

void setServiceSlotReader(FServiceSlotReader reader) { g_reader.store(reader, std::memory_order_release); }

FServiceObject* readServiceSlot(FServiceSlots::Slot slot) {
    const FServiceSlotReader reader = g_reader.load(std::memory_order_acquire);
    return reader ? reader(slot) : nullptr;
}
