// The seven services the application module publishes (FApplicationService.h, and the call-queue
// service). Each forwards to the module: an event becomes a job on the module's own queue, so game
// code only ever runs on the application thread; the few direct operations act at once.
#pragma once

#include <memory>

class FApplicationModule;
class FApplicationService;
class FCallQueueService;

class FApplicationServices {
public:
    // Main thread. Publishes every service but the call-queue service (publishCallQueue).
    explicit FApplicationServices(FApplicationModule& module);
    // Withdraws the services.
    ~FApplicationServices();
    FApplicationServices(const FApplicationServices&) = delete;
    FApplicationServices& operator=(const FApplicationServices&) = delete;

    FApplicationService& application();
    FCallQueueService& callQueue();
    // The call-queue service is published once the module and its queue are whole, and
    // withdrawn first.
    void publishCallQueue();
    void withdrawCallQueue();

    // The module that published `service`, or null when it is not an application module's.
    static FApplicationModule* moduleOf(FApplicationService* service);

private:
    class Application;
    class Input;
    class CallQueue;
    class Keys;
    class World;
    class Network;
    class Spare;
    struct Set;
    std::unique_ptr<Set> m_set;
};
