/*
 * Runs Lua scripts through FScriptInstance and checks the numbers its getters return, the error
 * text that is shown and the lines that reach the log. The run happens on a worker, so a getter is
 * the point where the caller meets its outcome: it waits, then returns a rounded number or raises
 * the failure. Source text comes from a static reader shared by all instances; the fixture points
 * it at test files, and some tests replace it with a map in memory, a list of archives or the
 * default. Tables are read through a current scope that the enter and leave calls move. The last
 * test takes its expected values from the lua5.1 command.
 */
#include "Modules/Script/FScriptInstance.h"

#include "Support/Engine/ArchiveTesting.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Files/FZipModule.h"
#include "Support/EngineError.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::engineError;

// Whether one of the lines holds both texts.
bool logged(LogLines& log, const std::string& first, const std::string& second) {
    // Both texts must be in the same line: two lines that hold one each do not count, so a message
    // cannot be credited to the wrong script.
    for (const std::string& line : log.lines())
        if (line.find(first) != std::string::npos && line.find(second) != std::string::npos) return true;
    return false;
}

// Gives each test a reset error reporter and a reader over the fixture folder. Because reporter
// and reader are static, a test that changes them would otherwise affect the next one.
class FScriptInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        FErrorReporter::instance().resetForTest();
        // The path arrives with its folder, as in Scripts/params.lua, and is looked up below
        // Serial. Returning false means that there is no such script, which the instance reports
        // as "Unable to find script"; the text is then left alone.
        FScriptInstance::setScriptReader([](const std::string& path, std::string& text) {
            const auto file = testsupport::fixture("Serial/" + path);
            if (!std::filesystem::exists(file)) return false;
            text = testsupport::readFile(file);
            return true;
        });
    }
    void TearDown() override { FScriptInstance::setScriptReader(nullptr); }

    // The error that running `script` shows; a getter waiting for the failed run must not return.
    static std::string runError(const char* script) {
        // The failure may come from the constructor, when the script is not found, or from the
        // getter, when the run itself fails, so both are inside the callable. The line after the
        // getter is reached only if neither threw, and it fails the test instead of letting an
        // empty error text pass for a result.
        return engineError([&] {
            FScriptInstance instance(script);
            instance.getInt("x");
            ADD_FAILURE() << script << ": a getter returned after a failed run";
        });
    }
};

// Ties go to the even neighbour: 2.5 would give 2, 3.5 would give 4 and -2.5 would give -2.
// Cutting off the fraction would turn 3.5 into 3, and rounding halves up would turn 2.5 into 3, so
// the expected values tell the three rules apart.
TEST_F(FScriptInstanceTest, RoundsNumbersToNearestEven) {
    FScriptInstance script("params.lua");
    EXPECT_EQ(script.getInt("BBTimeToChoose"), 4000);
    EXPECT_EQ(script.getInt("half"), 2);
    EXPECT_EQ(script.getInt("threeHalves"), 4);
    EXPECT_EQ(script.getInt("negativeHalf"), -2);
    EXPECT_EQ(script.getInt("almost"), 2);
    EXPECT_EQ(script.getInt("fromString"), 42);
}

TEST_F(FScriptInstanceTest, NavigatesTables) {
    FScriptInstance script("params.lua");
    script.leaveTable();  // nothing to leave in global scope
    script.enterTable("BBGrids");
    script.enterTableAt(1);
    // Indices here start at 0 and Lua's at 1, so enterTableAt(1) is Lua's row 2 and getIntAt(0)
    // its position 1: (2 * 18 + 1) % 5 = 37 % 5 = 2. getIntAt(17) is position 18, 54 % 5 = 4.
    EXPECT_EQ(script.getIntAt(0), (2 * 18 + 1) % 5);  // index 0 is the row's first element
    EXPECT_EQ(script.getIntAt(17), (2 * 18 + 18) % 5);
    script.leaveTable();
    script.leaveTable();
    script.enterTable("Nested");
    EXPECT_EQ(script.getIntAt(0), 99);
    script.enterTable("inner");
    EXPECT_EQ(script.getInt("value"), 11);
    script.enterTable("list");
    EXPECT_EQ(script.getIntAt(1), 6);
    // One leave for each of list, inner and Nested. With one fewer the scope would still be a
    // table, and the global below would be searched for in it.
    script.leaveTable();
    script.leaveTable();
    script.leaveTable();
    EXPECT_EQ(script.getInt("test"), 1);  // back among the globals
}

TEST_F(FScriptInstanceTest, ReadErrorsNameTheVariable) {
    FScriptInstance script("params.lua");
    // The calls are stored as functions so that each one runs inside engineError, which gives back
    // the text of the error it raises. The texts are compared whole, spelling included, so a
    // change of wording in the engine must be made here too.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { script.getInt("neverAssigned"); }, "Could not found variable 'neverAssigned'"},
        {[&] { script.getInt("name"); }, "variable name is of type string (a number was expected)"},
        {[&] { script.getInt("BBGrids"); }, "variable BBGrids is of type table (a number was expected)"},
        {[&] { script.getIntAt(0); }, "Cannot access a variable via an index if it's not in a table!"},
        {[&] { script.enterTableAt(0); }, "Cannot push a table via an index when in global scope!"},
        {[&] { script.enterTable("flag"); }, "Could not found global table 'flag'"},
        {[&] { script.enterTable("missing"); }, "Could not found global table 'missing'"},
    };
    for (const auto& [call, expected] : cases) EXPECT_EQ(engineError(call), expected);

    // Inside a table the same failures have other texts: "in current scope" takes the place of
    // "global". A value that is there but is no table, like word, gives the same error as a
    // missing one when it is entered.
    script.enterTable("Nested");
    const std::pair<std::function<void()>, const char*> inTable[] = {
        {[&] { script.getIntAt(5); }, "Could not found variable at index 5"},
        {[&] { script.getInt("word"); }, "variable word is of type string (a number was expected)"},
        {[&] { script.enterTable("word"); }, "Could not found table 'word' in current scope"},
        {[&] { script.enterTableAt(0); }, "Could not found table at index 0 in current scope"},
    };
    for (const auto& [call, expected] : inTable) EXPECT_EQ(engineError(call), expected);
    script.enterTable("inner");
    script.enterTable("list");
    // The list holds 5 at index 0 and 6 at index 1, so index 2 is the first one past its end.
    EXPECT_EQ(engineError([&] { script.getIntAt(2); }), "Could not found variable at index 2");
    // Failed reads leave the scope as it was.
    EXPECT_EQ(script.getIntAt(0), 5);
}

TEST_F(FScriptInstanceTest, FailedRunsShowLuasStatusAndLogItsMessage) {
    // Each case is two pairs: the script with the error it shows, then two texts that must share
    // one log line. The code is Lua's own status, 3 for a syntax error and 2 for an error while
    // running, and it goes with "parsing" or "executing" in the text.
    const std::pair<const char*, const char*> cases[][2] = {
        {{"syntax.lua", "Error while parsing Scripts/syntax.lua (error code = 3)"},
         {"Scripts/syntax.lua: ", "unexpected symbol near '='"}},
        {{"raises.lua", "Error while executing Scripts/raises.lua (error code = 2)"},
         {"Scripts/raises.lua: ", ":2: tunables are broken"}},
    };
    for (const auto& [error, expected] : cases) {
        // A new log for each case, opened before the run, so that a line from the previous script
        // cannot satisfy the check.
        LogLines log;
        EXPECT_EQ(runError(error.first), error.second);
        EXPECT_TRUE(logged(log, expected.first, expected.second)) << error.first;
    }
    // A script that is not found is not run, so its error has no Lua status.
    EXPECT_EQ(runError("absent.lua"), "Unable to find script (Scripts/absent.lua)");
}

// Scripts nested 100 000 levels deep, or recursing without end, end in Lua's own errors (its
// parser's and its C calls' limit of 200 levels, its stack's limit), never in a crash.
TEST_F(FScriptInstanceTest, DeeplyNestedScriptsEndInLuasOwnError) {
    const auto times = [](const char* piece) {
        std::string text;
        for (int i = 0; i < 100000; ++i) text += piece;
        return text;
    };
    // The sources are built in memory, the nested ones from a piece repeated 100 000 times. In
    // recursion.lua the addition matters: "return 1 + f(n)" must keep its frame for the sum, so
    // the stack grows to its limit, whereas "return f(n)" would be a tail call and loop without
    // end. The two metatable scripts recurse through Lua's C functions instead, so they meet the C
    // stack limit.
    const std::map<std::string, std::string> scripts = {
        {"parens.lua", "x = " + times("(") + "1" + times(")")},
        {"tables.lua", "x = " + times("{") + times("}")},
        {"blocks.lua", times("do ") + times("end ")},
        {"functions.lua", "x = " + times("function() return ") + "1" + times(" end")},
        {"operators.lua", "x = " + times("not ") + "1" + times(" .. 1")},
        {"calls.lua", "x = " + times("f(") + times(")")},
        {"assignment.lua", "a" + times(", a") + " = 1"},
        {"recursion.lua", "local function f(n) return 1 + f(n) end x = f(1)"},
        {"metamethods.lua", "t = setmetatable({}, {__index = function(t, k) return t[k] end}) x = t.y"},
        {"tostring.lua", "t = setmetatable({}, {__tostring = function(t) return tostring(t) end}) x = tostring(t)"},
    };
    // Takes the folder off the path, so that Scripts/parens.lua finds the key parens.lua. The map
    // is captured by reference and must stay alive while instances are being made.
    FScriptInstance::setScriptReader([&](const std::string& path, std::string& text) {
        const auto found = scripts.find(path.substr(path.find('/') + 1));
        if (found == scripts.end()) return false;
        text = found->second;
        return true;
    });
    const struct {
        const char* script;
        int code;
        const char* message;
    } cases[] = {
        {"parens.lua", 3, "chunk has too many syntax levels"},
        {"tables.lua", 3, "chunk has too many syntax levels"},
        {"blocks.lua", 3, "chunk has too many syntax levels"},
        {"functions.lua", 3, "chunk has too many syntax levels"},
        {"operators.lua", 3, "chunk has too many syntax levels"},
        {"calls.lua", 3, "chunk has too many syntax levels"},
        {"assignment.lua", 3, "variables in assignment"},
        {"recursion.lua", 2, "stack overflow"},
        {"metamethods.lua", 2, "C stack overflow"},
        {"tostring.lua", 2, "C stack overflow"},
    };
    for (const auto& c : cases) {
        LogLines log;
        // The nested sources fail in the parser with status 3, and the three recursive ones parse
        // well and fail with status 2. The status therefore also picks the verb of the expected
        // text.
        EXPECT_EQ(runError(c.script), std::string(c.code == 3 ? "Error while parsing" : "Error while executing") +
                                          " Scripts/" + c.script + " (error code = " + std::to_string(c.code) + ")");
        EXPECT_TRUE(logged(log, c.script, c.message)) << c.script;
    }
}

TEST_F(FScriptInstanceTest, FailedRunIsRaisedInTheMainThread) {
    FEngine engine;  // this thread is the main thread
    std::string shown;
    // Catches the text that would go to a message box, so that the test does not stop at a dialog
    // and can compare it.
    FErrorReporter::instance().setMessageBoxForTest([&](const std::string& text, const std::string&) { shown = text; });
    FScriptInstance script("raises.lua");
    // The worker's error arrives as a queued call that throws during an alertable wait.
    EXPECT_THROW(SleepEx(20000, TRUE), FDebug::TreatedException);
    // rfind with position 0 tests for a prefix: the shown text may go on after the status.
    EXPECT_EQ(shown.rfind("Error while executing Scripts/raises.lua (error code = 2)", 0), 0u) << shown;
    // The failure has already been shown, and a getter called afterwards must still end. It throws
    // another type of exception than the first report did, and does not wait for a value that
    // cannot come.
    EXPECT_THROW(script.getInt("x"), FDebug::wruntime_error);
    // The callback writes to a local string, so it has to be taken out before the test returns.
    FErrorReporter::instance().setMessageBoxForTest(nullptr);
    FErrorReporter::instance().resetForTest();
}

TEST_F(FScriptInstanceTest, ScriptsCannotReachFilesOrTheSystem) {
    // The libraries and loaders are absent from the globals, so these scripts parse and then fail
    // while running, with status 2. Lua words the error by use: os and io are indexed, the three
    // others are called as functions.
    const std::pair<const char*, const char*> cases[] = {
        {"os-execute.lua", "attempt to index global 'os' (a nil value)"},
        {"io-open.lua", "attempt to index global 'io' (a nil value)"},
        {"dofile.lua", "attempt to call global 'dofile' (a nil value)"},
        {"loadfile.lua", "attempt to call global 'loadfile' (a nil value)"},
        {"require.lua", "attempt to call global 'require' (a nil value)"},
    };
    for (const auto& [script, message] : cases) {
        LogLines log;
        EXPECT_EQ(runError(script), "Error while executing Scripts/" + std::string(script) + " (error code = 2)");
        EXPECT_TRUE(logged(log, script, message)) << script;
    }
}

TEST_F(FScriptInstanceTest, FailingMetamethodIsAnEngineError) {
    FScriptInstance script("strict.lua");
    EXPECT_EQ(script.getInt("defined"), 1);
    // Reading a global can run Lua code through a metamethod, and here that code raises an error.
    // It must come back as an engine error that names the variable and holds Lua's text.
    const std::string text = engineError([&] { script.getInt("other"); });
    EXPECT_EQ(text.rfind("Error while reading variable 'other': ", 0), 0u) << text;
    EXPECT_NE(text.find("undefined global other"), std::string::npos) << text;
    // The failed read leaves the instance usable: the same global is read again with the same
    // result.
    EXPECT_EQ(script.getInt("defined"), 1);
}

TEST_F(FScriptInstanceTest, ScriptsAreReadOnlyFromTheProgramFolder) {
    // Without a reader of the test's own, the default lookup is used, the one under test here.
    FScriptInstance::setScriptReader(nullptr);
    testsupport::ScopedUserEnvironment user;
    testsupport::TempDir work;
    // The name of the temporary folder makes the script's name unique. The test later writes into
    // the real program folder, where a fixed name could meet another file or a second run of the
    // test.
    const std::string name = "probe-" + work.path().filename().string() + ".lua";
    const std::string script = "probe = 5\n";
    // Folders the user can write: the current folder and the per-user data folder.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    work.write("Scripts/" + name, script);
    user.root().write("home/.local/share/Scripts/" + name, script);
    // Both copies exist at this point, so the error shows that neither folder was searched, not
    // that the script was missing everywhere.
    EXPECT_EQ(engineError([&] { FScriptInstance instance(name.c_str()); }),
              "Unable to find script (Scripts/" + name + ")");
    // Back to the old folder before the temporary one is removed at the end of the test.
    std::filesystem::current_path(previous);

    // Beside the program, under any case of the folder name.
    const auto programScripts = std::filesystem::canonical("/proc/self/exe").parent_path() / "scripts";
    std::filesystem::create_directories(programScripts);
    const auto file = programScripts / name;
    // The stream is a temporary object, closed at the end of this statement, so the whole text is
    // in the file before the instance reads it.
    std::ofstream(file) << script;
    {
        FScriptInstance instance(name.c_str());
        EXPECT_EQ(instance.getInt("probe"), 5);
    }
    std::filesystem::remove(file);
    std::error_code ignored;
    std::filesystem::remove(programScripts, ignored);  // only when no other script is there
}

TEST_F(FScriptInstanceTest, ReadsScriptsFromArchivesBeforeTheFolder) {
    testsupport::TempDir dir;
    const std::string script = testsupport::readFile(testsupport::fixture("Serial/Scripts/params.lua"));
    // The appended line assigns test once more and the last assignment counts, so the archive's
    // copy gives 2 where the folder's copy gives 1. The value alone tells which copy was run.
    const std::string bytes = archivetest::makeZip(dir, {{"Scripts/params.lua", script + "test = 2\n"}}, "-9");
    FEngine engine;  // the zip module finds the zlib streams through the engine's slot
    FZLibModule zlib;
    FZipModule zip;
    auto record = makeSharedPtr<FFile>();
    record->m_name = u"product.zip";
    const FSharedPtr<FFileArchive> archive = zip.mount(record, archivetest::memoryStream(bytes), FZipKeyMaterial{});
    const auto folder =
        FSharedPtr<FFileArchive>::wrap(new FDirectoryArchive(FDirectoryArchive::k_currentFolder, FString()));
    const auto previous = std::filesystem::current_path();
    // The directory archive works on the current folder, so the folder must be changed before a
    // script is looked up through it.
    std::filesystem::current_path(testsupport::fixture("Serial"));
    // The order of the list is the order of the search. The archive comes first and wins for
    // params.lua; slow.lua is not in it and is found in the folder.
    FScriptInstance::setScriptReader(FScriptInstance::readerOver({archive, folder}));
    {
        FScriptInstance fromArchive("params.lua");  // deflated, in both places: the archive wins
        EXPECT_EQ(fromArchive.getInt("test"), 2);
        EXPECT_EQ(fromArchive.getInt("threeHalves"), 4);
        FScriptInstance fromFolder("slow.lua");
        EXPECT_EQ(fromFolder.getInt("done"), 3000000);
    }
    std::filesystem::current_path(previous);
}

TEST_F(FScriptInstanceTest, GettersWaitForTheRun) {
    FScriptInstance script("slow.lua");
    // Asked for at once after the constructor, while the script may still be running. A getter
    // that did not wait would find no value yet.
    EXPECT_EQ(script.getInt("done"), 3000000);
}

// Values the reference interpreter computes for the same script, rounded by a Lua function.
std::map<std::string, int> referenceValues(const std::vector<std::string>& names) {
    testsupport::TempDir dir;
    // The first argument is the script, the others are names, so the loop skips index 1. Rounding
    // starts from the floor and goes up past one half, or at exactly one half when the floor is
    // odd. For -2.5 the floor is -3 and d is 0.5; Lua's % takes the sign of the divisor, so -3 % 2
    // is 1 and the result is -2.
    std::string harness =
        "dofile(arg[1])\n"
        "local function round(x)\n"
        "  local f = math.floor(x)\n"
        "  local d = x - f\n"
        "  if d > 0.5 or (d == 0.5 and f % 2 == 1) then f = f + 1 end\n"
        "  return f\n"
        "end\n"
        "for _, k in ipairs(arg) do\n"
        "  if _ > 1 then print(k .. '=' .. string.format('%d', round(tonumber(_G[k])))) end\n"
        "end\n"
        "for r = 1, #BBGrids do for p = 1, 18 do\n"
        "  print('grid' .. r .. '.' .. p .. '=' .. string.format('%d', round(BBGrids[r][p])))\n"
        "end end\n";
    const auto harnessPath = dir.write("harness.lua", harness);
    std::string command =
        "lua5.1 '" + harnessPath.string() + "' '" + testsupport::fixture("Serial/Scripts/params.lua").string() + "'";
    // The names go into the shell command without quotes, so they must be plain identifiers.
    for (const std::string& name : names) command += " " + name;
    std::map<std::string, int> values;
    FILE* out = popen(command.c_str(), "r");
    // An empty map stands for a command that could not be started. The caller checks the number of
    // values first, so this shows as a failed count.
    if (!out) return values;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        const std::string text(line);
        const std::size_t eq = text.find('=');
        // Splits at the equals sign, so grid2.1=2 is stored as 2 under grid2.1; lines without the
        // sign are passed over.
        if (eq != std::string::npos) values[text.substr(0, eq)] = std::stoi(text.substr(eq + 1));
    }
    pclose(out);
    return values;
}

TEST_F(FScriptInstanceTest, AgreesWithTheReferenceInterpreter) {
    const std::vector<std::string> names = {"test",   "BBTimeToChoose", "half",     "threeHalves", "negativeHalf",
                                            "almost", "fromString",     "computed", "scaled",      "joined"};
    const std::map<std::string, int> expected = referenceValues(names);
    // Ten names and four rows of 18 make 82 values. Stopping here on any other count keeps the
    // at() calls below from throwing on a missing key.
    ASSERT_EQ(expected.size(), names.size() + 4 * 18);

    FScriptInstance script("params.lua");
    for (const std::string& name : names) EXPECT_EQ(script.getInt(name.c_str()), expected.at(name)) << name;
    script.enterTable("BBGrids");
    for (int r = 0; r < 4; ++r) {
        script.enterTableAt(r);
        for (int p = 0; p < 18; ++p) {
            // The harness counts rows and positions from 1 as Lua does, and the instance counts
            // from 0, hence the added ones.
            EXPECT_EQ(script.getIntAt(p), expected.at("grid" + std::to_string(r + 1) + "." + std::to_string(p + 1)));
        }
        script.leaveTable();
    }
}

}  // namespace
