// The engine's service slots as every layer sees them. Modules publish their services in the
// slots of the run's engine (Modules/FEngine.h); each published service is an FServiceObject. A
// layer below the modules that needs a service declares the small interface it needs, the
// service implements that interface too, and the lower layer finds it by slot with findService.
#pragma once

class FServiceSlots {
public:
    // The service slots, in table order. Slots named "unassigned" or described as having no
    // provider stay empty in this program.
    enum Slot : int {
        k_slotApplication = 0,
        k_slotZipArchives,
        k_slotZipMethod,
        k_slotZlib,
        k_slotDeflate64,
        k_slotAudio,
        k_slotClock,
        k_slotInput,
        k_slotInputListener,
        k_slotDebugLink,
        k_slotUnassigned10,
        k_slotValueStore,
        k_slotFileSystem,
        k_slotIdleListeners,
        k_slotGameModule,
        k_slotGraphics,
        k_slotCallQueue,
        k_slotUnassigned17,
        k_slotKeyListener,
        k_slotNetwork,
        k_slotNetworkEventListener,
        k_slotApplicationExtra,
        k_slotSqlDatabase,
        k_slotMainLoop,
        k_slotRandom,
        k_slotLoaderRawData,
        k_slotLoaderFont,
        k_slotLoaderMusic,
        k_slotLoaderSample,
        k_slotLoaderVideo,
        k_slotLoaderJpeg,
        k_slotLoaderJ32,
        k_slotLoaderPng,
        k_slotLoaderUnused33,
        k_slotLoaderUnused34,
        k_slotScreens,
        k_slotLoaderUnused36,
        k_slotLoaderVideo2,
        k_slotLoaderVorbis,
        k_slotUnassigned39,
        k_slotPlatform,
        k_slotThreadPool,
        k_slotUnassigned42,
        k_slotWorld,
        k_slotLobby,
        k_slotWorldListener,
        k_slotWorldConnection,
        k_slotWorldNetworkSink,
        k_slotCount
    };
};

class FServiceObject {
public:
    virtual ~FServiceObject() = default;
};

// How the slots are read: installed by the engine (FEngine); answers null for an empty slot or
// when no engine exists. Any thread.
using FServiceSlotReader = FServiceObject* (*)(FServiceSlots::Slot slot);
void setServiceSlotReader(FServiceSlotReader reader);
FServiceObject* readServiceSlot(FServiceSlots::Slot slot);

// The service in `slot` seen through `Interface`, or null when the slot is empty or its
// service does not implement it. Any thread.
template <class Interface>
Interface* findService(FServiceSlots::Slot slot) {
    return dynamic_cast<Interface*>(readServiceSlot(slot));
}
