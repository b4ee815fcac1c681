// FZLibModule: the zlib stream service, which makes the inflate streams of deflated zip entries.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Modules/Files/FZipStreambuf.h"

// The zlib stream service (the zlib slot). Any thread.
class FZLibStreamService : public FEngineInterface {
public:
    FZLibStreamService() : FEngineInterface(FEngine::k_slotZlib) {}

    // A new stream inflating the entry described by `params`, idle until its start(); the
    // caller holds it. Built at once on the calling thread.
    virtual FSubStreambuf* makeInflateStream(const FZipEntryParams& params) const = 0;
};

class FZLibModule : public FModule {
public:
    // Main thread. Publishes the zlib stream service.
    FZLibModule() = default;

    int startGroup() const override { return 9; }

    FZLibStreamService& service() { return m_service; }

private:
    class Service : public FZLibStreamService {
    public:
        FSubStreambuf* makeInflateStream(const FZipEntryParams& params) const override;
    };

    Service m_service;
};
