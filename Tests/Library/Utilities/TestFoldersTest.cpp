// The test programs' own private folders: gone when a program ends, however it ends.
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// For each way of ending, a forked child sends its HOME through a pipe and ends; the parent then
// checks that the folder holding HOME is gone.
TEST(TestFolders, AreRemovedWhenTheProgramEndsWithoutUnwinding) {
    struct Case {
        const char* how;
        void (*end)();
    } cases[] = {
        {"exit", [] { std::exit(0); }},
        {"abort", [] { std::abort(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* kept = new testsupport::ScopedUserEnvironment;  // never destroyed
            const std::string path = std::getenv("HOME");
            (void)!write(fds[1], path.data(), path.size());
            close(fds[1]);
            (void)kept;
            c.end();
        }
        // While this copy stays open, read never reports end of file and the loop below hangs.
        close(fds[1]);
        std::string path;
        char buffer[512];
        ssize_t got;
        while ((got = read(fds[0], buffer, sizeof buffer)) > 0) path.append(buffer, static_cast<std::size_t>(got));
        close(fds[0]);
        int status = 0;
        // The child closes its pipe before it ends, so end of file alone does not show that it is
        // gone.
        waitpid(child, &status, 0);
        // An empty path has an empty parent, which would pass the next check without testing
        // anything.
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path())) << path;
    }
}

TEST(TestFolders, TestsRunInAnEmptyWorkingFolderOfTheirOwn) {
    const std::filesystem::path here = std::filesystem::current_path();
    // Searching back from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(here.filename().string().rfind("glintmoor-test-", 0), 0u) << here;
    EXPECT_EQ(here.parent_path(), std::filesystem::temp_directory_path());
}

}  // namespace
