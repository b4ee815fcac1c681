// The engine's service slots: the table through which the modules find each other's interface
// objects, and through which every layer of the engine reaches the modules above it without
// including them. The run's engine (Modules/FEngine.h) is the one table; a module publishes an
// interface object in its slot (FEngineInterface) and anyone reads it back with getService.
#pragma once

#include <atomic>

class FEngineInterface;

class FEngineServices {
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

    static_assert(k_slotCount == 48 && k_slotMainLoop == 23 && k_slotThreadPool == 41, "the slot table");

    // The table of the run, or null. Any thread.
    static FEngineServices* instance() { return s_instance.load(std::memory_order_acquire); }

    // The interface object in a slot, or null. Any thread.
    FEngineInterface* service(Slot slot) const { return m_services[slot].load(std::memory_order_acquire); }
    template <class T>
    T* service(Slot slot) const {
        return static_cast<T*>(service(slot));
    }

protected:
    // Main thread. Publishes the table as the process-wide one; only one exists at a time.
    FEngineServices();
    ~FEngineServices();
    FEngineServices(const FEngineServices&) = delete;
    FEngineServices& operator=(const FEngineServices&) = delete;

private:
    friend class FEngineInterface;

    static std::atomic<FEngineServices*> s_instance;
    std::atomic<FEngineInterface*> m_services[k_slotCount];
};

// The service in a slot of the run's engine, or null when there is no engine or no provider.
// Any thread.
template <class T>
T* getService(FEngineServices::Slot slot) {
    FEngineServices* services = FEngineServices::instance();
    return services ? services->service<T>(slot) : nullptr;
}

// The service in `slot` seen through `Interface`, or null when the slot is empty or its service
// does not implement it. A layer below the modules declares the small interface it needs, the
// module's interface object implements it too, and the lower layer finds it here. Any thread.
template <class Interface>
Interface* findService(FEngineServices::Slot slot) {
    FEngineServices* services = FEngineServices::instance();
    return services ? dynamic_cast<Interface*>(services->service(slot)) : nullptr;
}

// Base of every interface object a module publishes: construction writes the object's address
// into its slot of the run's engine, destruction clears the slot. Built and destroyed with its
// module (main thread).
class FEngineInterface {
public:
    explicit FEngineInterface(FEngineServices::Slot slot);
    virtual ~FEngineInterface();
    FEngineInterface(const FEngineInterface&) = delete;
    FEngineInterface& operator=(const FEngineInterface&) = delete;

    // Puts this object back into its slot, after another object borrowed the slot for a while.
    // Any thread.
    void republish();

private:
    std::atomic<FEngineInterface*>* m_slot;
};
