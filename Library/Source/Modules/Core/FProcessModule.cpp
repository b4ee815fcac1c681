#include "Modules/Core/FProcessModule.h"

#include "Graph/FGraphicsService.h"
#include "Modules/Core/FPlatformSpecificModuleWindows.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformServices.h"
#include "Utilities/FUtilPlatformWindows.h"

#include <atomic>
#include <cwctype>
#include <string>

namespace {

// A turn ticks once per frame period: the main thread sleeps until the next frame is due instead
// of waking every millisecond. Jobs posted to it still wake it at once.
constexpr std::uint32_t k_periodMilliseconds = FPlatformSpecificModuleWindows::k_framePeriodMs;

// Guards the console target and the request's hand-over. The handler decides under it and waits
// outside it: a module going away lets a waiting request go under it, so that the removal of its
// handler, which waits for the running handler, never waits for a step that cannot come.
FMutexWindows& consoleLock() {
    static FMutexWindows* lock = new FMutexWindows;  // a late signal may outlive static destructors
    return *lock;
}

bool isBlank(char16_t c) { return std::iswspace(static_cast<std::wint_t>(c)) != 0; }
bool isNameCharacter(char16_t c) { return std::iswalnum(static_cast<std::wint_t>(c)) != 0; }

}  // namespace

FProcessModule::FProcessModule(FSharedPtr<FString> commandLine)
    : FThreadedModule(k_periodMilliseconds, true), m_commandLine(std::move(commandLine)) {
    if (m_commandLine) m_switches = parseCommandLine(*m_commandLine);
    FErrorReporter::instance().setApplicationTitle(applicationTitle());
    {
        FScopedLock guard(consoleLock());
        s_consoleTarget = this;
    }
    SetConsoleCtrlHandler(&onConsoleControl, TRUE);
    wake();
    m_service.publish();
}

FProcessModule::~FProcessModule() {
    m_service.withdraw();
    {
        // A request being handled now lets go, whichever module it waits on: the removal below
        // waits for the handler, and this thread is the one whose steps would let it go.
        FScopedLock guard(consoleLock());
        if (s_consoleTarget == this) s_consoleTarget = nullptr;
        ++s_modulesGoing;
        letConsoleRequestGo(nullptr);
    }
    SetConsoleCtrlHandler(&onConsoleControl, FALSE);
    FScopedLock guard(consoleLock());
    --s_modulesGoing;
}

FProcessModule* FProcessModule::s_consoleTarget = nullptr;
FProcessModule* FProcessModule::s_consoleWaitedOn = nullptr;
int FProcessModule::s_modulesGoing = 0;

BOOL WINAPI FProcessModule::onConsoleControl(DWORD) {
    FProcessModule* module = nullptr;
    {
        FScopedLock guard(consoleLock());
        module = s_consoleTarget;
        if (!module) return TRUE;  // the module is going: the run ends anyway
        module->m_quit = true;
        if (s_modulesGoing > 0) return TRUE;  // a module going away waits for this handler
        s_consoleWaitedOn = module;
    }
    // The request counts as handled once the main loop has seen it; a second request before
    // then ends the process at once.
    waitForObjectQuietly(module->m_quitTaken.handle(), INFINITE);
    return TRUE;
}

void FProcessModule::letConsoleRequestGo(const FProcessModule* module) {
    if (!s_consoleWaitedOn || (module && s_consoleWaitedOn != module)) return;
    s_consoleWaitedOn->m_quitTaken.release();
    s_consoleWaitedOn = nullptr;
}

void FProcessModule::tick(std::uint32_t elapsedMs) {
    if (auto* platform = getService<FPlatformService>(FEngine::k_slotPlatform)) platform->pumpMessages(elapsedMs);
    if (auto* graphics = getService<FGraphicsService>(FEngine::k_slotGraphics)) graphics->tick(elapsedMs);
    // The next turn ticks again. The turn runs on this thread, so no wake message is needed:
    // one would only make the next turn return at once without a tick.
    setFlag(k_flagTickRequested);
}

void FProcessModule::Service::quit() {
    m_module.m_quit = true;
    if (auto* graphics = getService<FGraphicsService>(FEngine::k_slotGraphics)) graphics->destroyWindow();
}

bool FProcessModule::Service::step(int) {
    m_module.turn();
    if (!m_module.m_quit.load()) return true;
    // Only a waiting console request is let go: a quit of another kind (the window closed) leaves
    // nothing behind that would count a later request as handled before the loop saw it.
    FScopedLock guard(consoleLock());
    letConsoleRequestGo(&m_module);
    return false;
}

FSwitchMap FProcessModule::parseCommandLine(const FString& text) {
    enum class State { between, name, value, quoted, malformed };

    FSwitchMap switches;
    State state = State::between;
    FString name;
    FString value;
    std::size_t tokenStart = 0;
    int positional = 0;

    auto startPositional = [&](std::size_t at) {
        name = FString::fromAscii(std::to_string(positional++));
        value.clear();
        tokenStart = at;
    };
    bool skippedQuote = false;
    auto skipToken = [&](const char* why) {
        state = State::malformed;
        skippedQuote = false;
        std::size_t end = tokenStart;
        while (end < text.size() && !isBlank(text[end])) ++end;
        F_LOG(Warn) << "command line: malformed switch ignored (" << why
                    << "): " << FString(text.substr(tokenStart, end - tokenStart));
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        switch (state) {
            case State::between:
                if (c == u'/') {
                    name.clear();
                    tokenStart = i;
                    state = State::name;
                } else if (c == u'"') {
                    startPositional(i);
                    state = State::quoted;
                } else if (!isBlank(c)) {
                    startPositional(i);
                    value.push_back(c);
                    state = State::value;
                }
                break;
            case State::name:
                if (c == u':') {
                    if (name.empty()) {
                        skipToken("no name before ':'");
                    } else {
                        value.clear();
                        state = State::value;
                    }
                } else if (isBlank(c)) {
                    switches[name] = FString();
                    state = State::between;
                } else if (isNameCharacter(c)) {
                    name.push_back(c);
                } else {
                    skipToken("only letters and digits may form a name");
                }
                break;
            case State::value:
                if (c == u'"' && value.empty()) {
                    state = State::quoted;
                } else if (isBlank(c)) {
                    switches[name] = value;
                    state = State::between;
                } else {
                    value.push_back(c);
                }
                break;
            case State::quoted:
                if (c == u'"') {
                    switches[name] = value;
                    state = State::between;
                } else {
                    value.push_back(c);
                }
                break;
            case State::malformed:  // up to the next blank outside quotes
                if (c == u'"') {
                    skippedQuote = !skippedQuote;
                } else if (isBlank(c) && !skippedQuote) {
                    state = State::between;
                }
                break;
        }
    }
    switch (state) {
        case State::name:
            switches[name] = FString();
            break;
        case State::value:
        case State::quoted:
            switches[name] = value;
            break;
        default:
            break;
    }
    return switches;
}
