#include "Win32/ProcessSettings.h"
#include "Win32/WinMain.h"

#include <filesystem>
#include <system_error>

namespace win32 {

namespace {

ProcessSettings& settings() {
    static ProcessSettings* s = new ProcessSettings;
    return *s;
}

std::string executableName() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error || exe.stem().empty() ? std::string("program") : exe.stem().string();
}

}  // namespace

void configureProcess(const ProcessSettings& configured) { settings() = configured; }

const std::string& productName() {
    static const std::string fallback = executableName();
    return settings().productName.empty() ? fallback : settings().productName;
}

bool underTest() { return settings().underTest; }

std::string commandLineText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        if (i > 1) text += ' ';
        if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) {
            text += '"' + argument + '"';
        } else {
            text += argument;
        }
    }
    return text;
}

}  // namespace win32
