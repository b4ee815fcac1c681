/*
 * Holds one generator and serves its numbers under the module's lock. FIsaac::seedWords spreads
 * each 32-bit start value into the three words that reseed takes.
 */
#include "Modules/Core/FRandomModule.h"

#include "Modules/Core/FTimerModule.h"

namespace {

// The clock's run word; without a clock, the time and the process id.
std::uint32_t runSeed() {
    if (FClockService* clock = getService<FClockService>(FEngine::k_slotClock)) return clock->runWord();
    return static_cast<std::uint32_t>(GetTickCount64() * 2654435761u) ^ GetCurrentProcessId();
}

}  // namespace

FRandomModule::FRandomModule() {
    std::uint32_t a = 0, b = 0, c = 0;
    FIsaac::seedWords(runSeed(), a, b, c);
    m_generator.reseed(a, b, c);
}

FRandomModule::~FRandomModule() = default;

void FRandomModule::Service::seed(std::uint32_t value) {
    std::uint32_t a = 0, b = 0, c = 0;
    FIsaac::seedWords(value, a, b, c);
    FScopedLock guard(m_module.m_lock);
    m_module.m_generator.reseed(a, b, c);
}

std::uint32_t FRandomModule::Service::next() {
    FScopedLock guard(m_module.m_lock);
    return m_module.m_generator.next();
}

// Each draw takes the lock inside next(), not here. For 1 to 6 the span is 5 and the mask 7, so a
// masked 6 or 7 is drawn again.
std::int32_t FRandomModule::Service::range(std::int32_t low, std::int32_t high) {
    return maskedRange(low, high, [this] { return next(); });
}
