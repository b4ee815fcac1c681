// The value module: publishes a value-store service whose one operation keeps a 32-bit integer
// in the module. Nothing reads the value back.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"

#include <atomic>
#include <cstdint>

// The value-store service. Any thread.
class FValueStoreService : public FEngineInterface {
public:
    FValueStoreService() : FEngineInterface(FEngine::k_slotValueStore) {}
    virtual void setValue(std::int32_t value) = 0;
};

class FValueModule : public FModule {
public:
    // Main thread. Publishes the value-store service.
    FValueModule() = default;

    int startGroup() const override { return 0; }
    std::int32_t value() const { return m_value.load(); }

private:
    class Service : public FValueStoreService {
    public:
        explicit Service(FValueModule& module) : m_module(module) {}
        void setValue(std::int32_t value) override { m_module.m_value = value; }

    private:
        FValueModule& m_module;
    };

    std::atomic<std::int32_t> m_value{0};
    Service m_service{*this};
};
