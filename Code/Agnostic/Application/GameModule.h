// The game's own small module: it publishes a hook interface into the game-module slot. The
// concrete game module fills the hooks with nothing, so the interface has no effect.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Utilities/FSyncWindows.h"

#include <cstdint>

// The game-module hook service. Any thread.
class GameHookService : public FEngineInterface {
public:
    GameHookService() : FEngineInterface(FEngine::k_slotGameModule) {}

    virtual void notify(std::uint32_t& value) = 0;
    virtual void notify() = 0;
    virtual bool query() = 0;  // false
    // The last two operations of the interface have no effect; nothing calls them.
    virtual void withoutEffect1() = 0;
    virtual void withoutEffect2() = 0;
};

class GameModule : public FModule {
public:
    // Main thread. Publishes the hook service.
    GameModule();
    ~GameModule() override;

    int startGroup() const override { return 3; }

protected:
    // What the hooks forward to.
    virtual void onNotify(std::uint32_t& value) = 0;
    virtual void onNotify() = 0;

private:
    class Service : public GameHookService {
    public:
        explicit Service(GameModule& module) : m_module(module) {}
        void notify(std::uint32_t& value) override { m_module.onNotify(value); }
        void notify() override { m_module.onNotify(); }
        bool query() override { return false; }
        void withoutEffect1() override {}
        void withoutEffect2() override {}

    private:
        GameModule& m_module;
    };

    Service m_service{*this};
    FMutexWindows m_lock;
    bool m_alwaysFalse = false;  // set at construction and never changed
};

// The game module of this game: hooks without effect.
class GMRGameModule final : public GameModule {
protected:
    void onNotify(std::uint32_t&) override {}
    void onNotify() override {}
};
