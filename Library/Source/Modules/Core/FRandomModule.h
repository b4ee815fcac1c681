// Random numbers for every thread: an ISAAC generator behind the random-number service, under
// one lock.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Utilities/FIsaac.h"
#include "Utilities/FSyncWindows.h"

#include <cstdint>

// The random-number service. Any thread; each seed and next is atomic, a range is not atomic
// across its redraws.
class FRandomService : public FEngineInterface {
public:
    FRandomService() : FEngineInterface(FEngine::k_slotRandom) {}

    // Restarts the sequence: the same seed gives the same numbers.
    virtual void seed(std::uint32_t value) = 0;
    // A number from low to high, both included: draws are masked to the smallest all-ones value
    // that covers high - low and drawn again while above it.
    virtual std::int32_t range(std::int32_t low, std::int32_t high) = 0;
    // The next 32-bit number.
    virtual std::uint32_t next() = 0;
};

class FRandomModule : public FModule {
public:
    // Main thread. Seeds the generator with the clock's run word (another value that differs
    // between runs when there is no clock) and publishes the service. The runtime's own rand
    // generator is left alone: code written against rand owns a private sequence (FRandomCrt) or
    // seeds the runtime's itself, and a module seeding it would only disturb such a sequence.
    FRandomModule();
    ~FRandomModule() override;

    int startGroup() const override { return 2; }

    // The rule of `range` over any source of numbers. Any thread.
    template <typename Next>
    static std::int32_t maskedRange(std::int32_t low, std::int32_t high, Next next);

private:
    class Service : public FRandomService {
    public:
        explicit Service(FRandomModule& module) : m_module(module) {}
        void seed(std::uint32_t value) override;
        std::int32_t range(std::int32_t low, std::int32_t high) override;
        std::uint32_t next() override;

    private:
        FRandomModule& m_module;
    };

    FMutexWindows m_lock;  // guards every use of the generator
    FIsaac m_generator;
    Service m_service{*this};
};

template <typename Next>
std::int32_t FRandomModule::maskedRange(std::int32_t low, std::int32_t high, Next next) {
    const std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
    std::uint32_t mask = span;
    for (int shift = 1; shift < 32; shift <<= 1) mask |= mask >> shift;
    std::uint32_t value = 0;
    do {
        value = next() & mask;
    } while (value > span);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + value);
}
