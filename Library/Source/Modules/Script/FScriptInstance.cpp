#include "Modules/Script/FScriptInstance.h"

#include "Modules/Files/FFileModule.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Registry field that carries a failed load's or call's message out of the protected call.
const char k_errorKey[] = "FScriptInstance.error";

std::mutex& readerLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Scripts shipped beside the program: "<program folder>/Scripts/<name>".
FScriptInstance::ScriptReader programFolderReader() {
    return FScriptInstance::readerOver(
        {FSharedPtr<FFileArchive>::wrap(new FDirectoryArchive(FDirectoryArchive::k_executableFolder, FString()))});
}

FScriptInstance::ScriptReader& installedReader() {
    static auto* reader = new FScriptInstance::ScriptReader(programFolderReader());
    return *reader;
}

void openRestrictedLibraries(lua_State* lua) {
    static const luaL_Reg k_libraries[] = {
        {"", luaopen_base},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
    };
    for (const luaL_Reg& library : k_libraries) {
        lua_pushcfunction(lua, library.func);
        lua_pushstring(lua, library.name);
        lua_call(lua, 1, 0);
    }
    // Base functions that read code from files.
    for (const char* name : {"dofile", "loadfile"}) {
        lua_pushnil(lua);
        lua_setglobal(lua, name);
    }
}

// The message on top of the stack, popped.
std::string popMessage(lua_State* lua) {
    const char* text = lua_tostring(lua, -1);
    std::string message = text ? text : "(the error is not a string)";
    lua_pop(lua, 1);
    return message;
}

// Protected field access: stack (table, key) -> table[key], metamethods included.
int indexField(lua_State* lua) {
    lua_gettable(lua, 1);
    return 1;
}

// Nearest integer, ties to even, saturated to the 32-bit range (NaN gives 0).
std::int32_t roundToInt(double value) {
    if (std::isnan(value)) return 0;
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
    if (rounded <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (rounded >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

void FScriptInstance::setScriptReader(ScriptReader reader) {
    std::lock_guard guard(readerLock());
    installedReader() = reader ? std::move(reader) : programFolderReader();
}

FScriptInstance::ScriptReader FScriptInstance::readerOver(std::vector<FSharedPtr<FFileArchive>> mounts) {
    return [mounts = std::move(mounts)](const std::string& path, std::string& text) {
        const FString name = FString::fromUtf8(path);
        for (const FSharedPtr<FFileArchive>& mount : mounts) {
            const FFileSet found = mount->list(name);
            if (found.empty()) continue;
            const FInStreamPtr stream = mount->open(**found.begin());
            if (!stream) continue;
            text.resize(static_cast<std::size_t>(std::max<std::int64_t>(stream->remaining(), 0)));
            text.resize(
                static_cast<std::size_t>(stream->sgetn(text.data(), static_cast<std::streamsize>(text.size()))));
            return true;
        }
        return false;
    };
}

std::string FScriptInstance::pathOf(const char* name) { return std::string("Scripts/") + (name ? name : ""); }

void FScriptInstance::raiseNotFound(const std::string& path) {
    raiseError(beginError(F_SOURCE_TAG) << "Unable to find script (" << path << ")");
}

FScriptInstance::FScriptInstance(const char* name) : m_scriptPath(pathOf(name)), m_lua(luaL_newstate(), lua_close) {
    if (!m_lua) raiseError(beginError(F_SOURCE_TAG) << "Could not initialize Lua");
    bool found = false;
    {
        std::lock_guard guard(readerLock());
        found = installedReader() && installedReader()(m_scriptPath, m_scriptText);
    }
    if (!found) raiseNotFound(m_scriptPath);
    start();
}

FScriptInstance::~FScriptInstance() {
    // Not an engine wait: after a reported error those throw at once, and the worker would
    // outlive the state it uses. The run always ends (a script that never ends would already
    // hold its getters forever).
    // A run that never started (the item marked done without running, or never started) has
    // nothing to wait for: the wait ends as soon as the item is no longer running.
    std::unique_lock lock(m_leftLock);
    while (!m_leftSignal.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_left; })) {
        if (state() != k_stateRunning) break;
    }
}

void FScriptInstance::work() {
    run();
    // A failed run has been reported; the main thread unwinds at its next alertable wait. The
    // worker itself goes back to the pool.
    if (m_error) raiseInMainThread();
    m_done.set();
    std::lock_guard guard(m_leftLock);
    m_left = true;  // the instance may be destroyed once the lock is released
    m_leftSignal.notify_all();
}

// Runs inside the protected call: it raises nothing of its own and leaves a failure in the
// instance (stage and code) and the registry (Lua's message) for run() to report.
int FScriptInstance::entry(lua_State* lua) {
    auto* self = static_cast<FScriptInstance*>(lua_touserdata(lua, 1));
    if (!self) {
        lua_pushliteral(lua, "Could not retrieve 'this'");
        return lua_error(lua);
    }
    lua_gc(lua, LUA_GCSTOP, 0);
    openRestrictedLibraries(lua);
    lua_gc(lua, LUA_GCRESTART, 0);

    Stage stage = Stage::k_parse;
    int code = luaL_loadstring(lua, self->m_scriptText.c_str());
    if (code == 0) {
        stage = Stage::k_execute;
        code = lua_pcall(lua, 0, LUA_MULTRET, 0);
    }
    if (code != 0) {
        self->m_failedStage = stage;
        self->m_failedCode = code;
        lua_setfield(lua, LUA_REGISTRYINDEX, k_errorKey);
    }
    return 0;
}

void FScriptInstance::run() {
    try {
        lua_State* lua = m_lua.get();
        // The error shows Lua's status code only; Lua's own message goes to the log, for whoever
        // mends the script.
        const int status = lua_cpcall(lua, &FScriptInstance::entry, this);
        if (status != 0) {
            F_LOG(Warn) << m_scriptPath << ": " << popMessage(lua);
            raiseError(beginError(F_SOURCE_TAG) << "Script execution returned " << status);
        }
        if (m_failedStage != Stage::k_none) {
            lua_getfield(lua, LUA_REGISTRYINDEX, k_errorKey);
            F_LOG(Warn) << m_scriptPath << ": " << popMessage(lua);
            raiseError(beginError(F_SOURCE_TAG)
                       << (m_failedStage == Stage::k_parse ? "Error while parsing " : "Error while executing ")
                       << m_scriptPath << " (error code = " << m_failedCode << ")");
        }
    } catch (...) {
        // Already reported by the raise; the waiters rethrow it.
        m_error = std::current_exception();
    }
}

void FScriptInstance::waitUntilDone() {
    m_done.wait();
    m_done.set();  // stays set for the other waiters
    if (m_error) std::rethrow_exception(m_error);
}

void FScriptInstance::pushField(const std::string& what) {
    lua_State* lua = m_lua.get();
    lua_pushcfunction(lua, indexField);
    lua_insert(lua, -3);
    if (lua_pcall(lua, 2, 1, 0) != 0) {
        raiseError(beginError(F_SOURCE_TAG) << "Error while reading " << what << ": " << popMessage(lua));
    }
}

void FScriptInstance::pushScope() {
    lua_State* lua = m_lua.get();
    if (!lua_checkstack(lua, 4)) raiseError(beginError(F_SOURCE_TAG) << "Too many tables entered");
    lua_pushvalue(lua, lua_gettop(lua) == 0 ? LUA_GLOBALSINDEX : -1);
}

std::int32_t FScriptInstance::popNumber(const std::string& missing, const std::string& what) {
    lua_State* lua = m_lua.get();
    if (lua_isnil(lua, -1)) {
        lua_pop(lua, 1);
        raiseError(beginError(F_SOURCE_TAG) << missing);
    }
    if (!lua_isnumber(lua, -1)) {
        const std::string type = lua_typename(lua, lua_type(lua, -1));
        lua_pop(lua, 1);
        raiseError(beginError(F_SOURCE_TAG) << what << " is of type " << type << " (a number was expected)");
    }
    const double value = lua_tonumber(lua, -1);
    lua_pop(lua, 1);
    return roundToInt(value);
}

std::int32_t FScriptInstance::getInt(const char* name) {
    waitUntilDone();
    pushScope();
    lua_pushstring(m_lua.get(), name);
    pushField("variable '" + std::string(name) + "'");
    return popNumber("Could not found variable '" + std::string(name) + "'", "variable " + std::string(name));
}

std::int32_t FScriptInstance::getIntAt(std::int32_t index) {
    waitUntilDone();
    if (lua_gettop(m_lua.get()) == 0) {
        raiseError(beginError(F_SOURCE_TAG) << "Cannot access a variable via an index if it's not in a table!");
    }
    const std::string position = "at index " + std::to_string(index);
    pushScope();
    lua_pushinteger(m_lua.get(), static_cast<lua_Integer>(index) + 1);
    pushField("variable " + position);
    return popNumber("Could not found variable " + position, "variable " + position);
}

void FScriptInstance::enterTable(const char* name) {
    waitUntilDone();
    lua_State* lua = m_lua.get();
    const bool global = lua_gettop(lua) == 0;
    pushScope();
    lua_pushstring(lua, name);
    pushField("table '" + std::string(name) + "'");
    if (!lua_istable(lua, -1)) {
        lua_pop(lua, 1);
        if (global) raiseError(beginError(F_SOURCE_TAG) << "Could not found global table '" << name << "'");
        raiseError(beginError(F_SOURCE_TAG) << "Could not found table '" << name << "' in current scope");
    }
}

void FScriptInstance::enterTableAt(std::int32_t index) {
    waitUntilDone();
    lua_State* lua = m_lua.get();
    if (lua_gettop(lua) == 0) {
        raiseError(beginError(F_SOURCE_TAG) << "Cannot push a table via an index when in global scope!");
    }
    pushScope();
    lua_pushinteger(lua, static_cast<lua_Integer>(index) + 1);
    pushField("table at index " + std::to_string(index));
    if (!lua_istable(lua, -1)) {
        lua_pop(lua, 1);
        raiseError(beginError(F_SOURCE_TAG) << "Could not found table at index " << index << " in current scope");
    }
}

void FScriptInstance::leaveTable() {
    waitUntilDone();
    if (lua_gettop(m_lua.get()) > 0) lua_pop(m_lua.get(), 1);
}

ScriptTable::~ScriptTable() = default;
