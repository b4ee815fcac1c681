// The operating-system record: which system family and version the program runs on, and
// whether it is a personal edition. Built with the engine; unsupported systems are refused.
#pragma once

#include "Utilities/FString.h"
#include "Win32/Windows.h"

#include <cstdint>

class FSystemFeaturesWindows {
public:
    enum Kind : std::int32_t {
        k_windows95 = 1,
        k_windows98 = 2,
        k_windows9xOther = 3,  // other accepted systems of the 9x family
        k_windows2000 = 4,
        k_windowsXp = 5,  // NT 5.1 and 5.2
        k_windowsNt6 = 6,  // NT 6 and later, and any other family
    };

    // Queries the running system. Raises message 18 when it cannot be queried and message 17
    // when it is not supported (Win32s, the 9x family before version 4, NT before 5). Main thread.
    FSystemFeaturesWindows();
    // Classifies a version record the same way (the basic record leaves the extended fields 0).
    explicit FSystemFeaturesWindows(const OSVERSIONINFOEXW& version);

    // Any thread.
    Kind kind() const { return m_kind; }
    // 1 for a personal edition of kinds 5 and 6, else 0.
    std::int32_t personal() const { return m_personal; }

    // The running system's kind without raising: 0 when it cannot be queried or is refused.
    // Any thread.
    static std::int32_t runningKind();

private:
    // The record's kind and flag; false, with the refusal's line and text, for a refused system.
    struct Refusal {
        int line = 0;
        int message = 0;
        FString text;
    };
    static bool classify(const OSVERSIONINFOEXW& version, Kind& kind, std::int32_t& personal, Refusal& refusal);
    static bool query(OSVERSIONINFOEXW& version);
    [[noreturn]] static void raise(const Refusal& refusal);

    Kind m_kind = k_windowsNt6;
    std::int32_t m_personal = 0;
};
