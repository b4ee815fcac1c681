// The engine's service slots: the table through which the modules find each other's interface
// objects, and through which every layer of the engine reaches the modules above it without
// including them. The run's engine (Modules/Core/FEngine.h) is the one table; a module publishes an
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
        k_slotValueStore = 11,  // slot 10 is not assigned
        k_slotFileSystem,
        k_slotIdleListeners,
        k_slotGameModule,
        k_slotGraphics,
        k_slotCallQueue,
        k_slotKeyListener = 18,  // slot 17 is not assigned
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
        k_slotPlatform = 40,  // slot 39 is not assigned
        k_slotThreadPool,
        k_slotWorld = 43,  // slot 42 is not assigned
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
    // Main thread. The table becomes the process-wide one (only one exists at a time) when the
    // object that derives from it is whole and calls publishTable, and stops being it at
    // withdrawTable (also done by the destructor), so no thread reads a half-built engine.
    FEngineServices();
    ~FEngineServices();
    void publishTable();
    void withdrawTable();
    FEngineServices(const FEngineServices&) = delete;
    FEngineServices& operator=(const FEngineServices&) = delete;

private:
    friend class FEngineInterface;
    template <class T>
    friend class FServiceUse;

    static std::atomic<FEngineServices*> s_instance;
    std::atomic<FEngineInterface*> m_services[k_slotCount];
    std::atomic<int> m_serviceUsers[k_slotCount]{};  // FServiceUse holders per slot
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

// Base of every interface object a module publishes into its slot of the run's engine. By
// default construction publishes it; a module whose service uses parts built after the service
// publishes it itself once it is whole (k_publishLater, then publish() at the end of its
// constructor), and withdraws it first thing in its destructor, so that no caller reaches a
// half-built or half-destroyed module. Destruction withdraws it when that was not done. Built
// and destroyed with its module (main thread).
class FEngineInterface {
public:
    enum Publishing { k_publishNow, k_publishLater };

    explicit FEngineInterface(FEngineServices::Slot slot, Publishing publishing = k_publishNow);
    virtual ~FEngineInterface();
    FEngineInterface(const FEngineInterface&) = delete;
    FEngineInterface& operator=(const FEngineInterface&) = delete;

    // Writes the object into its slot (also to put it back after another object borrowed the
    // slot for a while). Any thread.
    void publish();
    // Clears the slot (when it still holds this object) and waits until the callers that hold
    // the slot through FServiceUse have left it; callers coming later find no service. Main
    // thread; callable more than once.
    void withdraw();

    // The object's slot, and whether the slot holds it now. Any thread.
    FEngineServices::Slot slot() const { return m_slotIndex; }
    bool isPublished() const { return m_engine && m_engine->service(m_slotIndex) == this; }

private:
    FEngineServices::Slot m_slotIndex;
    FEngineServices* m_engine;  // the table of the run at construction, or null
};

// One use of a service: while it lives the service is not withdrawn under it (withdraw waits),
// so a caller on any thread that races a module's destruction gets the live service or none,
// never a destroyed one. The service is seen through `T` (a service class or an interface its
// object implements, as findService does): none when the slot's object does not implement it.
// Keep a use short; never hold one while waiting for the main thread, whose module destruction
// waits for the use to end.
template <class T>
class FServiceUse {
public:
    explicit FServiceUse(FEngineServices::Slot slot) : m_engine(FEngineServices::instance()), m_slot(slot) {
        if (!m_engine) return;
        m_engine->m_serviceUsers[slot].fetch_add(1);
        m_service = dynamic_cast<T*>(m_engine->m_services[slot].load());
    }
    ~FServiceUse() {
        if (m_engine) m_engine->m_serviceUsers[m_slot].fetch_sub(1);
    }
    FServiceUse(const FServiceUse&) = delete;
    FServiceUse& operator=(const FServiceUse&) = delete;

    explicit operator bool() const { return m_service != nullptr; }
    T* operator->() const { return m_service; }
    T& operator*() const { return *m_service; }
    T* get() const { return m_service; }
    FEngineServices* engine() const { return m_engine; }

private:
    FEngineServices* m_engine;
    FEngineServices::Slot m_slot;
    T* m_service = nullptr;
};
