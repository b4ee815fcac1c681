// FScriptInstance: runs one Lua script of the game's data once, on a worker thread, and then
// lets the game read the integers and tables the script left in its globals.
//
// The script runs in a restricted state: only the base, table, string and math libraries, and
// no base function that reads files (dofile, loadfile). Every getter first waits for the run.
//
// Scope: outside any table names are globals; enterTable / enterTableAt make a table current and
// leaveTable returns to the enclosing one. Indices are 0-based (index 0 is the Lua element 1).
// Numbers are rounded to the nearest integer, ties to even.
//
// Threads: the constructor and the getters belong to one reading thread; the script itself runs
// on a pooled worker thread. A failed run is re-raised in the main thread by the work items'
// error path.
#pragma once

#include "Modules/Core/FThreadWindows.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FFileArchive;
struct lua_State;

class FScriptInstance : public FRunnable {
public:
    // Finds the text of a script ("Scripts/params.lua"); false when there is no such script.
    // Scripts are read only from the program's own archives and folder, never from folders the
    // user can write. The default reads the program's folder; the file module installs
    // readerOver(its archive mounts, then the executable folder's mount). Null restores the
    // default. Any thread.
    using ScriptReader = std::function<bool(const std::string& path, std::string& text)>;
    static void setScriptReader(ScriptReader reader);
    // A reader that takes the script from the first of `mounts` that lists it.
    static ScriptReader readerOver(std::vector<FSharedPtr<FFileArchive>> mounts);

    // The path of the script of that name: "Scripts/" + name.
    static std::string pathOf(const char* name);
    // Raises "Unable to find script (<path>)", the path as pathOf gives it. Any thread.
    [[noreturn]] static void raiseNotFound(const std::string& path);

    // Reads pathOf(name) and starts running it; returns while the script runs.
    explicit FScriptInstance(const char* name);
    // Waits for the run to end, then closes the script's state.
    ~FScriptInstance() override;
    FScriptInstance(const FScriptInstance&) = delete;
    FScriptInstance& operator=(const FScriptInstance&) = delete;

    // Blocks (engine wait) until the run has ended. After a failed run it throws: the run's own
    // error, or FDebug::TreatedException once that error has been reported.
    void waitUntilDone();

    std::int32_t getInt(const char* name);
    std::int32_t getIntAt(std::int32_t index);
    void enterTable(const char* name);
    void enterTableAt(std::int32_t index);
    void leaveTable();

protected:
    // The run, on the worker thread.
    void work() override;

private:
    enum class Stage { k_none, k_parse, k_execute };

    static int entry(lua_State* lua);
    void run();
    // Pushes the current table, or the globals outside any table.
    void pushScope();
    // Replaces (table, key) on top of the stack with table[key], metamethods included; a failing
    // metamethod raises an error naming `what`.
    void pushField(const std::string& what);
    // Pops the value on top of the stack as a rounded number: `missing` is the error text for
    // nil, `what` names the value when it is not a number.
    std::int32_t popNumber(const std::string& missing, const std::string& what);

    std::string m_scriptPath;
    std::string m_scriptText;
    std::unique_ptr<lua_State, void (*)(lua_State*)> m_lua;

    // Written by the run before `m_done` is set, read by waiters afterwards.
    Stage m_failedStage = Stage::k_none;
    int m_failedCode = 0;
    std::exception_ptr m_error;

    // Set when the run has ended; a failed run sets it too, with m_error, to wake its waiters.
    FEventWindows m_done;
    // Set when the worker no longer touches the instance; the destructor waits for it.
    std::mutex m_leftLock;
    std::condition_variable m_leftSignal;
    bool m_left = false;
};

// Base of the objects whose values come from a script: it owns the script's instance.
class ScriptTable {
public:
    explicit ScriptTable(const char* scriptName) : m_script(scriptName) {}
    virtual ~ScriptTable();
    // Reads the subclass's values from the script.
    virtual void read() = 0;

protected:
    FScriptInstance m_script;
};
