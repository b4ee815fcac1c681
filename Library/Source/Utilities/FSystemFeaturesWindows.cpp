#include "Utilities/FSystemFeaturesWindows.h"

#include "Utilities/FDebug.h"

#include <string>

namespace {

// Lines of the error tags.
constexpr int k_queryFailedLine = 26;
constexpr int k_win32sLine = 34;
constexpr int k_old9xLine = 42;
constexpr int k_oldNtLine = 92;
constexpr int k_nt3Line = 98;
constexpr int k_nt4Line = 104;

constexpr int k_messageQueryFailed = 18;
constexpr int k_messageUnsupported = 17;

}  // namespace

FSystemFeaturesWindows::FSystemFeaturesWindows() {
    OSVERSIONINFOEXW version{};
    if (!query(version)) {
        raise({k_queryFailedLine, k_messageQueryFailed, u"GetVersionEx(osvi.ex) || GetVersionEx(osvi.!ex)"});
    }
    Refusal refusal;
    if (!classify(version, m_kind, m_personal, refusal)) raise(refusal);
}

FSystemFeaturesWindows::FSystemFeaturesWindows(const OSVERSIONINFOEXW& version) {
    Refusal refusal;
    if (!classify(version, m_kind, m_personal, refusal)) raise(refusal);
}

std::int32_t FSystemFeaturesWindows::runningKind() {
    OSVERSIONINFOEXW version{};
    if (!query(version)) return 0;
    Kind kind = k_windowsNt6;
    std::int32_t personal = 0;
    Refusal refusal;
    return classify(version, kind, personal, refusal) ? kind : 0;
}

bool FSystemFeaturesWindows::query(OSVERSIONINFOEXW& version) {
    // The extended record first; systems that do not know it fill the basic one.
    version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    if (GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version))) return true;
    version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    return GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version));
}

bool FSystemFeaturesWindows::classify(const OSVERSIONINFOEXW& version, Kind& kind, std::int32_t& personal,
                                      Refusal& refusal) {
    const DWORD major = version.dwMajorVersion;
    const auto refuse = [&](int line, const char16_t* platform, const char16_t* ending) {
        FString text = FString(u"dwPlatformId (") + platform + u")";
        if (ending) text += u", dwMajorVersion (" + FString::fromAscii(std::to_string(major)) + u")" + ending;
        refusal = {line, k_messageUnsupported, text};
        return false;
    };
    personal = 0;
    switch (version.dwPlatformId) {
        case VER_PLATFORM_WIN32s:
            return refuse(k_win32sLine, u"VER_PLATFORM_WIN32s", nullptr);
        case VER_PLATFORM_WIN32_WINDOWS:
            if (major < 4) return refuse(k_old9xLine, u"VER_PLATFORM_WIN32_WINDOWS", u" < 4");
            if (major > 4) {
                kind = k_windows9xOther;
            } else {
                kind = version.dwMinorVersion == 0    ? k_windows95
                       : version.dwMinorVersion == 10 ? k_windows98
                                                      : k_windows9xOther;
            }
            return true;
        case VER_PLATFORM_WIN32_NT:
            if (major < 3) return refuse(k_oldNtLine, u"VER_PLATFORM_WIN32_NT", u" < 3");
            if (major == 3) return refuse(k_nt3Line, u"VER_PLATFORM_WIN32_NT", u" -- NT 3.x");
            if (major == 4) return refuse(k_nt4Line, u"VER_PLATFORM_WIN32_NT", u" -- NT 4.x");
            if (major == 5 && version.dwMinorVersion == 0) {
                kind = k_windows2000;
                return true;
            }
            kind = major == 5 ? k_windowsXp : k_windowsNt6;
            break;
        default:
            kind = k_windowsNt6;
            break;
    }
    personal = (version.wSuiteMask & VER_SUITE_PERSONAL) ? 1 : 0;
    return true;
}

void FSystemFeaturesWindows::raise(const Refusal& refusal) {
    raiseError(beginError(__FILE__, refusal.line) << messageText(refusal.message) << u"\n\n" << refusal.text);
}
