// The debug-link service: what the engine reports to the remote debug link
// (Modules/Core/FDebugLinkModule.h). The debug-link module publishes it in the engine's debug-link slot.
#pragma once

#include "Images/FAsset.h"
#include "Utilities/FEngineServices.h"
#include "Utilities/FString.h"

#include <cstddef>
#include <cstdint>

// The debug-link service: one operation per message kind, in service order. Any thread may
// call them (the log operation is called under the log's lock).
class FDebugLinkService : public FEngineInterface, public FAssetDebugLink {
public:
    FDebugLinkService() : FEngineInterface(FEngineServices::k_slotDebugLink) {}

    virtual void logType(const char* channel) = 0;
    virtual void log(const char* channel, const FString& text) = 0;
    virtual void ramAllocation(const void* block, std::size_t size) = 0;
    virtual void ramDeallocation(const void* block) = 0;
    virtual void framesPerSecond(int frames) = 0;
    virtual void vramAllocation(std::uint32_t first, std::uint32_t second, std::uint32_t third) = 0;
    virtual void vramDeallocation(std::uint32_t amount) = 0;
    virtual void clearWidgets() = 0;
    // `name` is the widget's own name.
    virtual void addWidget(const void* parent, const void* widget, const FString& name) = 0;
    virtual void reparentWidget(const void* widget, const void* newParent) = 0;
    // The asset messages: FAssetDebugLink.
};
