// The game's own small module: it publishes a hook interface into the game-module slot and
// forwards the hooks to its subclass.
#pragma once

#include "Agnostic/Application/GameHookService.h"
#include "Modules/Core/FModule.h"
#include "Utilities/FSyncWindows.h"

#include <cstdint>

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
        bool query() override { return false; }  // the module's flag, false from construction on
        void withoutEffect1() override {}
        void withoutEffect2() override {}

    private:
        GameModule& m_module;
    };

    Service m_service{*this};
    FMutexWindows m_lock;
};
