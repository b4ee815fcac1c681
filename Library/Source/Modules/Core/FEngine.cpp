/*
 * Builds and tears down the engine, takes the modules through their life and offers small helpers
 * for language and number text. startModules sorts the module list by start group, and stopModules
 * walks that list from its end, so it depends on the sorted order. Stopped modules are deleted and
 * leave null entries behind, which stopModules steps over but startModules does not expect. The
 * language index is separate process-wide state: readLanguage only returns a value, and
 * setLanguageIndex stores one.
 */
#include "Modules/Core/FEngine.h"

#include "Modules/Core/FModule.h"
#include "Modules/Core/FProcessModule.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformServices.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t k_reservedModules = 32;
constexpr int k_stopPasses = 100;
constexpr DWORD k_stopPollMilliseconds = 50;

// The product-key table: three entries, all naming the same product.
const char16_t* const k_productKeys[3] = {u"Glintmoor 2010", u"Glintmoor 2010", u"Glintmoor 2010"};

struct LocaleEntry {
    int localeId;
    int language;
};
const LocaleEntry k_locales[] = {
    {0x409, 0}, {0x40c, 1}, {0x410, 2}, {0x407, 3}, {0x40a, 4}, {0x415, 5}, {0x419, 6}, {0x405, 7},
};

std::atomic<int> g_languageIndex{0};

}  // namespace

int languageIndex() { return g_languageIndex.load(std::memory_order_relaxed); }
void setLanguageIndex(int index) { g_languageIndex.store(index, std::memory_order_relaxed); }

FEngine::FEngine() {
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Duplicating it
    // yields a real handle that still names this thread when another thread uses it.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &m_mainThread, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        F_RAISE(19, "DuplicateHandle (" << GetLastError() << ")");
    }
    m_modules.reserve(k_reservedModules);
    publishTable();
}

FEngine::~FEngine() {
    withdrawTable();
    if (m_mainThread) CloseHandle(m_mainThread);
}

FErrorReporter& FEngine::errorReporter() const { return FErrorReporter::instance(); }

void FEngine::startModules() {
    std::uint32_t built = k_runBuilt;
    m_runState.compare_exchange_strong(built, k_runStarting);

    // Stable, so modules of one group keep their creation order. Sorting also makes each group a
    // contiguous run, which the loop below needs.
    std::stable_sort(m_modules.begin(), m_modules.end(),
                     [](FModule* a, FModule* b) { return a->startGroup() < b->startGroup(); });

    for (std::size_t first = 0; first < m_modules.size();) {
        const int group = m_modules[first]->startGroup();
        std::size_t end = first;
        while (end < m_modules.size() && m_modules[end]->startGroup() == group) ++end;
        F_LOG(Module) << "starting group " << group;
        for (std::size_t i = first; i < end; ++i) m_modules[i]->start();
        for (std::size_t i = first; i < end; ++i) m_modules[i]->startComplete();
        first = end;
    }
    m_runState = k_runRunning;
}

void FEngine::stopModules() {
    std::size_t end = m_modules.size();
    while (end > 0) {
        // Skip entries left empty by an earlier stop; the group is that of the last module.
        while (end > 0 && !m_modules[end - 1]) --end;
        if (end == 0) break;
        const int group = m_modules[end - 1]->startGroup();
        std::size_t first = end;
        while (first > 0 && (!m_modules[first - 1] || m_modules[first - 1]->startGroup() == group)) {
            --first;
            if (m_modules[first]) m_modules[first]->requestStop();
        }

        bool stopped = false;
        // Each poll may wait 50 ms, so one module that never stops holds its group for about 5
        // seconds over the 100 passes, plus the main-loop turns.
        for (int pass = 0; pass < k_stopPasses && !stopped; ++pass) {
            stopped = true;
            for (std::size_t i = end; i-- > first;) {
                FModule* module = m_modules[i];
                if (!module) continue;
                if (module->isStopped(k_stopPollMilliseconds)) {
                    // Cleared before the delete, so that code run by the destructor finds no
                    // dangling pointer in the list.
                    m_modules[i] = nullptr;
                    delete module;
                } else {
                    stopped = false;
                }
                // One main-loop turn, so that window messages and main-thread jobs keep running.
                if (FMainLoopService* loop = service<FMainLoopService>(k_slotMainLoop)) loop->step(0);
            }
        }
        if (!stopped) F_LOG(Warn) << "modules of start group " << group << " did not stop; left running";
        end = first;
    }
}

int FEngine::languageFromLocaleText(const FString& text) {
    // The text is decimal while the table is written in hexadecimal: "1045" is 0x415 and gives 5.
    const int localeId = stringToInt(text.toUtf8().c_str());
    for (const LocaleEntry& entry : k_locales) {
        if (entry.localeId == localeId) return entry.language;
    }
    return 0;
}

int FEngine::readLanguage() {
    for (const char16_t* product : k_productKeys) {
        const FSharedPtr<FString> value = readMachineString(FString(u"SOFTWARE\\") + product + u"\\LANGUAGE");
        // The first non-empty value decides, even when its locale is not listed and the result is
        // 0.
        if (value && !value->empty()) return languageFromLocaleText(*value);
    }
    return 0;
}

FString FEngine::formatThousands(std::int32_t value) {
    if (value < 0) return {};
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the number of digits left is a multiple of three: for 1234567 at i
        // = 1 (6 left) and i = 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return FString::fromAscii(out);
}
