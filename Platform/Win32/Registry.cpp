#include "Win32/ProcessSettings.h"
#include "Win32/Registry.h"

#include "Win32/Path.h"
#include "Win32/WinMain.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using win32::path::isDirectory;

constexpr const char* k_header = "glintmoor registry 1";
constexpr const char* k_valuesFile = "/.values";
constexpr const char* k_rootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
constexpr ULONG_PTR k_firstPredefined = 0x80000000u;

// ---------------------------------------------------------------------------------------------
// Values and their file format

struct Value {
    std::string name;  // UTF-8, as first written
    DWORD type = REG_NONE;
    std::string data;  // the bytes as written
};
using Values = std::vector<Value>;

Values::iterator findValue(Values& values, std::string_view name) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (win32::path::equalsIgnoreCase(it->name, name)) return it;
    }
    return values.end();
}

std::string escape(std::string_view text) {
    static const char* const k_hex = "0123456789abcdef";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case 0:
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out += k_hex[c >> 4];
                    out += k_hex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) return false;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                out += '\0';
                break;
            case 'x': {
                if (i + 2 >= text.size()) return false;
                const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
                if (high < 0 || low < 0) return false;
                out += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

std::string toHex(std::string_view bytes) {
    static const char* const k_hex = "0123456789abcdef";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += k_hex[c >> 4];
        out += k_hex[c & 15];
    }
    return out;
}

bool fromHex(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 2) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::u16string unitsOf(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return units;
}

std::string bytesOf(std::u16string_view units) {
    std::string bytes;
    for (const char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

// Strings as text when their UTF-16 is whole (even size, surrogates paired).
bool stringAsText(std::string_view bytes, std::string& text) {
    if (bytes.size() % 2) return false;
    const std::u16string units = unitsOf(bytes);
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (units[i] >= 0xD800 && units[i] <= 0xDFFF) {
            return false;
        }
    }
    return win32::path::toUtf8(units, text);
}

std::string littleEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::uint64_t fromLittleEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

bool parseDecimal(std::string_view text, std::uint64_t max, std::uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

std::string formatValue(const Value& v) {
    std::string text;
    std::string typeAndData;
    if (isStringType(v.type) && stringAsText(v.data, text)) {
        typeAndData = std::string(v.type == REG_SZ          ? "sz"
                                  : v.type == REG_EXPAND_SZ ? "expand_sz"
                                                            : "multi_sz") +
                      "\t" + escape(text);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        typeAndData = "dword\t" + std::to_string(fromLittleEndian(v.data));
    } else if (v.type == REG_QWORD && v.data.size() == 8) {
        typeAndData = "qword\t" + std::to_string(fromLittleEndian(v.data));
    } else if (v.type == REG_BINARY) {
        typeAndData = "binary\t" + toHex(v.data);
    } else {
        typeAndData = "hex:" + std::to_string(v.type) + "\t" + toHex(v.data);
    }
    std::string name = escape(v.name);
    if (!name.empty() && name[0] == '#') name = "\\x23" + name.substr(1);  // not a comment
    return name + "\t" + typeAndData + "\n";
}

// Reads one line of a values file; false when it is not in the format.
bool parseValue(std::string_view line, Value& v) {
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) return false;
    const std::string_view type = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string_view data = line.substr(tab2 + 1);
    if (!unescape(line.substr(0, tab1), v.name)) return false;
    std::uint64_t number = 0;
    std::string text;
    if (type == "sz" || type == "expand_sz" || type == "multi_sz") {
        v.type = type == "sz" ? REG_SZ : type == "expand_sz" ? REG_EXPAND_SZ : REG_MULTI_SZ;
        if (!unescape(data, text)) return false;
        const std::u16string units = win32::path::fromUtf8(text);
        for (const char16_t u : units) {
            if (u >= 0xDC80 && u <= 0xDCFF) return false;  // not UTF-8
        }
        v.data = bytesOf(units);
    } else if (type == "dword" || type == "qword") {
        const bool dword = type == "dword";
        if (!parseDecimal(data, dword ? 0xFFFFFFFFull : ~0ull, number)) return false;
        v.type = dword ? REG_DWORD : REG_QWORD;
        v.data = littleEndian(number, dword ? 4 : 8);
    } else if (type == "binary") {
        v.type = REG_BINARY;
        if (!fromHex(data, v.data)) return false;
    } else if (type.substr(0, 4) == "hex:" && parseDecimal(type.substr(4), 0xFFFFFFFFull, number)) {
        v.type = static_cast<DWORD>(number);
        if (!fromHex(data, v.data)) return false;
    } else {
        return false;
    }
    return true;
}

enum class Loaded { Missing, Read, Corrupt };

Loaded loadValues(const std::string& file, Values& values) {
    values.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) return Loaded::Missing;
    std::ostringstream contents;
    contents << in.rdbuf();
    std::istringstream lines(contents.str());
    std::string line;
    int number = 1;
    bool ok = static_cast<bool>(std::getline(lines, line)) && line == k_header;
    while (ok && std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // edited with Windows line ends
        if (line.empty() || line[0] == '#') continue;
        Value v;
        ok = parseValue(line, v);
        if (!ok) break;
        if (const auto it = findValue(values, v.name); it != values.end()) {
            *it = std::move(v);
        } else {
            values.push_back(std::move(v));
        }
    }
    if (ok) return Loaded::Read;
    std::fprintf(stderr, "registry: %s is damaged (line %d); its values are ignored\n", file.c_str(), number);
    values.clear();
    return Loaded::Corrupt;
}

std::string formatValues(const Values& values) {
    std::string out = std::string(k_header) + "\n";
    for (const Value& v : values) out += formatValue(v);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Keys and stores

struct KeyPath {
    int root = 0;  // index into k_rootNames
    std::vector<std::string> names;  // UTF-8, as spelt
};

// One key name as a folder name: lower case, with "%", "/", control characters and a leading
// "." written as %XX, so no name can become ".", "..", ".values" or a path.
std::string folderName(std::string_view name) {
    const std::string folded = win32::path::foldUtf8(name);
    std::string out;
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto c = static_cast<unsigned char>(folded[i]);
        if (c == '%' || c == '/' || c < 0x20 || c == 0x7F || (i == 0 && c == '.')) {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string keyFolder(const std::string& store, const KeyPath& key) {
    std::string folder = store + "/" + k_rootNames[key.root];
    for (const std::string& name : key.names) folder += "/" + folderName(name);
    return folder;
}

std::string userStore() {
    return win32::path::xdgDirectory("XDG_CONFIG_HOME", ".config") + "/" + win32::productName() + "/registry";
}

std::vector<std::string> machineStores() {
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    const std::string dirs = value && value[0] ? value : "/etc/xdg";
    std::vector<std::string> stores;
    std::istringstream in(dirs);
    for (std::string dir; std::getline(in, dir, ':');) {
        if (!dir.empty() && dir[0] == '/') stores.push_back(dir + "/" + win32::productName() + "/registry");
    }
    return stores;
}

bool keyExists(const KeyPath& key) {
    if (key.names.empty() || isDirectory(keyFolder(userStore(), key))) return true;
    for (const std::string& store : machineStores()) {
        if (isDirectory(keyFolder(store, key))) return true;
    }
    return false;
}

std::mutex& storeLock() {
    static std::mutex lock;
    return lock;
}

// The value as the user's store or, failing that, the machine-wide stores hold it.
bool readValue(const KeyPath& key, std::string_view name, Value& out) {
    std::lock_guard guard(storeLock());
    std::vector<std::string> stores = machineStores();
    stores.insert(stores.begin(), userStore());
    for (const std::string& store : stores) {
        Values values;
        if (loadValues(keyFolder(store, key) + k_valuesFile, values) != Loaded::Read) continue;
        if (const auto it = findValue(values, name); it != values.end()) {
            out = *it;
            return true;
        }
    }
    return false;
}

LSTATUS writeValue(const KeyPath& key, Value value) {
    std::lock_guard guard(storeLock());
    const std::string folder = keyFolder(userStore(), key);
    if (!win32::path::createDirectories(folder, 0700)) return static_cast<LSTATUS>(win32::path::errorFromErrno(errno));
    const std::string file = folder + k_valuesFile;
    Values values;
    if (loadValues(file, values) == Loaded::Corrupt) {
        // Keep the damaged file for whoever wants to recover it; the key starts afresh.
        const std::string kept = file + ".corrupt";
        std::rename(file.c_str(), kept.c_str());
        std::fprintf(stderr, "registry: kept the damaged %s as %s\n", file.c_str(), kept.c_str());
    }
    if (const auto it = findValue(values, value.name); it != values.end()) {
        it->type = value.type;
        it->data = std::move(value.data);
    } else {
        values.push_back(std::move(value));
    }
    if (!win32::path::writeFileAtomically(file, formatValues(values))) {
        return static_cast<LSTATUS>(win32::path::errorFromErrno(errno));
    }
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------------------------
// Handles

struct OpenKey {
    KeyPath path;
    REGSAM access = 0;
};

struct KeyTable {
    std::mutex lock;
    std::map<ULONG_PTR, OpenKey> keys;
    ULONG_PTR next = 0x1000;
};

KeyTable& keyTable() {
    static KeyTable* table = new KeyTable;  // outlives every static destructor
    return *table;
}

bool lookupKey(HKEY key, OpenKey& out) {
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    if (value >= k_firstPredefined && value < k_firstPredefined + std::size(k_rootNames)) {
        out = OpenKey{KeyPath{static_cast<int>(value - k_firstPredefined), {}}, KEY_ALL_ACCESS};
        return true;
    }
    KeyTable& table = keyTable();
    std::lock_guard guard(table.lock);
    const auto it = table.keys.find(value);
    if (it == table.keys.end()) return false;
    out = it->second;
    return true;
}

HKEY openKeyHandle(OpenKey key) {
    KeyTable& table = keyTable();
    std::lock_guard guard(table.lock);
    const ULONG_PTR value = table.next;
    table.next += 4;
    table.keys.emplace(value, std::move(key));
    return reinterpret_cast<HKEY>(value);
}

// Appends the names of a "\" separated sub-key; false for a name that starts with "\".
bool appendNames(std::string_view subKey, std::vector<std::string>& names) {
    if (!subKey.empty() && subKey[0] == '\\') return false;
    std::size_t start = 0;
    while (start <= subKey.size()) {
        std::size_t end = subKey.find('\\', start);
        if (end == std::string_view::npos) end = subKey.size();
        if (end > start) names.emplace_back(subKey.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

LSTATUS openKey(HKEY key, const std::string& subKey, REGSAM desired, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey parent;
    if (!lookupKey(key, parent)) return ERROR_INVALID_HANDLE;
    OpenKey opened{parent.path, desired};
    if (!appendNames(subKey, opened.path.names)) return ERROR_BAD_PATHNAME;
    if (!keyExists(opened.path)) return ERROR_FILE_NOT_FOUND;
    *result = openKeyHandle(std::move(opened));
    return ERROR_SUCCESS;
}

bool utf8Of(LPCWSTR text, std::string& out) {
    out.clear();
    return !text || win32::path::toUtf8(text, out);
}

LSTATUS queryValue(HKEY key, const std::string& name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize,
                   bool narrow) {
    if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    if (!lookupKey(key, open)) return ERROR_INVALID_HANDLE;
    if (!(open.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    Value value;
    if (!readValue(open.path, name, value)) return ERROR_FILE_NOT_FOUND;
    if (narrow && isStringType(value.type)) {
        std::string text;
        if (stringAsText(value.data, text)) value.data = std::move(text);
    }
    if (type) *type = value.type;
    if (!dataSize) return ERROR_SUCCESS;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (data && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    *dataSize = size;
    if (data) value.data.copy(reinterpret_cast<char*>(data), size);
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    std::string name;
    if (!utf8Of(subKey, name)) return ERROR_INVALID_PARAMETER;
    return openKey(key, name, desired, result);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    return openKey(key, subKey ? win32::path::narrowToUtf8(subKey) : std::string(), desired, result);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM desired, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string name;
    if (!subKey || !utf8Of(subKey, name)) return ERROR_INVALID_PARAMETER;
    OpenKey parent;
    if (!lookupKey(key, parent)) return ERROR_INVALID_HANDLE;
    OpenKey opened{parent.path, desired};
    if (!appendNames(name, opened.path.names)) return ERROR_BAD_PATHNAME;
    const bool existed = keyExists(opened.path);
    if (!existed) {
        if (!(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        std::lock_guard guard(storeLock());
        if (!win32::path::createDirectories(keyFolder(userStore(), opened.path), 0700)) {
            return static_cast<LSTATUS>(win32::path::errorFromErrno(errno));
        }
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = openKeyHandle(std::move(opened));
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    std::string name;
    if (!utf8Of(valueName, name)) return ERROR_FILE_NOT_FOUND;  // no stored name has a broken surrogate
    return queryValue(key, name, reserved, type, data, dataSize, false);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    return queryValue(key, valueName ? win32::path::narrowToUtf8(valueName) : std::string(), reserved, type, data,
                      dataSize, true);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) {
    if (reserved || (!data && dataSize)) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    if (!lookupKey(key, open)) return ERROR_INVALID_HANDLE;
    if (!(open.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    Value value;
    if (!utf8Of(valueName, value.name)) return ERROR_INVALID_PARAMETER;
    value.type = type;
    if (data) value.data.assign(reinterpret_cast<const char*>(data), dataSize);
    return writeValue(open.path, std::move(value));
}

LSTATUS RegCloseKey(HKEY key) {
    const auto value = reinterpret_cast<ULONG_PTR>(key);
    if (value >= k_firstPredefined && value < k_firstPredefined + std::size(k_rootNames)) return ERROR_SUCCESS;
    KeyTable& table = keyTable();
    std::lock_guard guard(table.lock);
    return table.keys.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
