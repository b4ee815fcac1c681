#include "Win32/ProcessSettings.h"
#include "Win32/Shell.h"

#include "Win32/Path.h"
#include "Win32/WinMain.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using win32::path::xdgDirectory;

std::string dataHome() { return xdgDirectory("XDG_DATA_HOME", ".local/share"); }

// A machine-wide folder when this user may write there, else the per-user stand-in.
std::string machineOrUser(const std::string& machine, const std::string& user) {
    return ::access(machine.c_str(), W_OK | X_OK) == 0 ? machine : user;
}

std::string firstDataDir() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string first = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : std::string();
    return first.empty() || first[0] != '/' ? "/usr/local/share" : first;
}

// The desktop's documents folder as xdg-user-dirs records it: XDG_DOCUMENTS_DIR="$HOME/...".
std::string documentsFolder() {
    const std::string home = win32::path::homeDirectory();
    if (const char* value = std::getenv("XDG_DOCUMENTS_DIR"); value && value[0] == '/') return value;
    std::ifstream in(xdgDirectory("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/' && value != home && value != home + "/") return value;
    }
    return home + "/Documents";
}

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && value[0]) return true;
    }
    return false;
}

// A web address: a scheme of two or more letters (one letter is a drive) and a colon.
bool isAddress(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i >= 2 && i < text.size() && text[i] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

HINSTANCE shellResult(INT_PTR value) { return reinterpret_cast<HINSTANCE>(value); }

std::string utf8OrEmpty(LPCWSTR text) {
    std::string out;
    if (text) win32::path::toUtf8(text, out);
    return out;
}

std::string trimBlanks(std::string text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Starts the opener with one argument and reaps it in the background.
bool startOpener(const std::string& target) {
    const char* argv[] = {"xdg-open", target.c_str(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (error != 0) {
        std::fprintf(stderr, "ShellExecute: cannot start xdg-open: %s\n", std::strerror(error));
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

}  // namespace

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    std::string target;
    bool alwaysExists = false;
    switch (folder & ~CSIDL_FLAG_MASK) {
        case CSIDL_APPDATA:
        case CSIDL_LOCAL_APPDATA:
            target = dataHome();
            alwaysExists = true;
            break;
        case CSIDL_PERSONAL:
            target = documentsFolder();
            break;
        case CSIDL_COMMON_APPDATA:
            target = machineOrUser(firstDataDir(), dataHome() + "/" + win32::productName() + "/common");
            break;
        case CSIDL_PROGRAM_FILES_COMMON:
            target = machineOrUser("/usr/local/lib", win32::path::homeDirectory() + "/.local/lib");
            break;
        default:
            return E_INVALIDARG;
    }
    if (!win32::path::isDirectory(target)) {
        if (!(folder & CSIDL_FLAG_CREATE) && !alwaysExists) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        if (!win32::path::createDirectories(target, alwaysExists ? 0700 : 0777)) {
            return HRESULT_FROM_WIN32(win32::path::errorFromErrno(errno));
        }
    }
    const std::u16string wide = win32::path::fromUtf8(target);
    if (wide.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    wide.copy(path, wide.size());
    path[wide.size()] = 0;
    return S_OK;
}

BOOL PathAppendW(LPWSTR path, LPCWSTR more) {
    if (!path || !more) return FALSE;
    std::u16string result = path;
    std::u16string_view tail = more;
    while (!tail.empty() && (tail.front() == u'\\' || tail.front() == u'/')) tail.remove_prefix(1);
    if (!result.empty() && !tail.empty() && result.back() != u'\\' && result.back() != u'/') {
        const bool slashes = result.find(u'/') != std::u16string::npos && result.find(u'\\') == std::u16string::npos;
        result += slashes ? u'/' : u'\\';
    }
    result += tail;
    if (result.size() >= MAX_PATH) return FALSE;
    result.copy(path, result.size());
    path[result.size()] = 0;
    return TRUE;
}

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT) {
    const std::string verb = utf8OrEmpty(operation);
    if (!verb.empty() && !win32::path::equalsIgnoreCase(verb, "open")) return shellResult(SE_ERR_NOASSOC);
    const std::string name = trimBlanks(utf8OrEmpty(file));
    const std::string arguments = trimBlanks(utf8OrEmpty(parameters));
    if (name.empty()) return shellResult(SE_ERR_FNF);

    std::string target;
    if (isAddress(name)) {
        target = name;
    } else if (win32::path::equalsIgnoreCase(win32::path::lastName(name), "iexplore.exe") && isAddress(arguments) &&
               arguments.find_first_of(" \t") == std::string::npos) {
        target = arguments;  // the system's browser asked for by name: the user's browser instead
    } else {
        std::string spelt = name;
        const std::string base = utf8OrEmpty(directory);
        const bool relative = spelt[0] != '/' && spelt[0] != '\\' && !(spelt.size() > 1 && spelt[1] == ':');
        if (relative && !base.empty()) spelt = base + "/" + spelt;
        const win32::path::Resolved document = win32::path::resolve(std::string_view(spelt));
        if (!document.exists()) {
            return shellResult(document.state == win32::path::Resolved::State::MissingLeaf ? SE_ERR_FNF : SE_ERR_PNF);
        }
        target = document.path;
        if (target[0] != '/') {  // a full path, so that no name is taken for an option
            char* cwd = ::getcwd(nullptr, 0);
            if (!cwd) return shellResult(SE_ERR_PNF);
            target = std::string(cwd) + "/" + target;
            std::free(cwd);
        }
    }
    if (!hasDisplay()) {
        std::fprintf(stderr, "ShellExecute: no display to open a document or web page on\n");
        return shellResult(SE_ERR_NOASSOC);
    }
    return shellResult(startOpener(target) ? 42 : SE_ERR_NOASSOC);
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argumentCount) {
    if (!commandLine || !argumentCount)
        return win32::path::fail(ERROR_INVALID_PARAMETER, static_cast<LPWSTR*>(nullptr));
    const std::u16string_view line = commandLine;
    std::vector<std::u16string> arguments;
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };

    std::size_t i = 0;
    if (line.empty()) {
        arguments.push_back(win32::path::fromUtf8(win32::path::executablePath()));
    } else if (line[0] == u'"') {  // the program name: no escapes
        const std::size_t close = line.find(u'"', 1);
        arguments.emplace_back(
            line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
        i = close == std::u16string_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !blank(line[i])) ++i;
        arguments.emplace_back(line.substr(0, i));
    }

    for (;;) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::u16string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !blank(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == u'\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == u'"') {
                argument.append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    argument += u'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    argument += u'"';  // "" inside quotes
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                argument.append(backslashes, u'\\');
                if (i < line.size() && (quoted || !blank(line[i]))) argument += line[i++];
            }
        }
        arguments.push_back(std::move(argument));
    }

    std::size_t units = 0;
    for (const std::u16string& a : arguments) units += a.size() + 1;
    const std::size_t pointerBytes = (arguments.size() + 1) * sizeof(LPWSTR);
    auto* block = static_cast<char*>(std::malloc(pointerBytes + units * sizeof(WCHAR)));
    if (!block) return win32::path::fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<LPWSTR*>(nullptr));
    auto* argv = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<WCHAR*>(block + pointerBytes);
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        argv[k] = text;
        text = std::copy(arguments[k].begin(), arguments[k].end(), text);
        *text++ = 0;
    }
    argv[arguments.size()] = nullptr;
    *argumentCount = static_cast<int>(arguments.size());
    return argv;
}
