// The window back end as a module of its own: a headless run never maps it
// or SDL, a window run loads it from the program's own tree only, and a
// program without a usable module says so in one line with status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2eHarness.h"

extern char** environ;

namespace foodweb {
namespace {

namespace fs = std::filesystem;
using e2e::ProgramRun;
using namespace std::chrono_literals;

bool mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Sets an environment variable for the runs of one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
};

struct Outcome {
    int exitStatus = -1;
    std::string standardError;
};

// Runs `program` (not necessarily the built one) with no arguments in
// `folder`, without a display; its standard error is kept in the folder.
Outcome runWithoutDisplay(const fs::path& program, const fs::path& folder) {
    const ScopedVariable display("DISPLAY", "");
    ::unsetenv("WAYLAND_DISPLAY");
    const fs::path errors = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t child = 0;
    Outcome outcome;
    if (posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            outcome.exitStatus = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ostringstream text;
    text << std::ifstream(errors).rdbuf();
    outcome.standardError = text.str();
    return outcome;
}

TEST(WindowModule, IsLoadedOnlyWhenAWindowIsAskedFor) {
    // The dynamic loader lists on standard error every library it maps.
    const ScopedVariable loaderDebug("LD_DEBUG", "libs");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* display;
        int exitStatus;
        bool loadsWindow;
    };
    const Case cases[] = {
        {"headless", {"--headless", "--keys", ""}, ":65000", 3, false},
        {"window without a display", {}, "", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun program;
        program.copyBackGif();
        const ScopedVariable display("DISPLAY", c.display);
        ::unsetenv("WAYLAND_DISPLAY");
        const e2e::RunResult result = program.run(c.arguments, 30s);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        ASSERT_TRUE(mentions(result.standardError, "libpng16")) << "no loader report:\n" << result.standardError;
        EXPECT_EQ(mentions(result.standardError, "foodweb-window.so"), c.loadsWindow);
        EXPECT_EQ(mentions(result.standardError, "libSDL2"), c.loadsWindow);
    }
}

TEST(WindowModule, AModuleInTheWorkingDirectoryIsNeverLoaded) {
    ProgramRun program;
    program.writeFile("foodweb-window.so", "not a shared object\n");
    const Outcome outcome = runWithoutDisplay(FOODWEB_BINARY, program.directory());
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_TRUE(mentions(outcome.standardError, "no display")) << outcome.standardError;
}

TEST(WindowModule, AProgramWithoutAUsableModuleSaysSoInOneLineAndExitsWithStatus2) {
    struct Case {
        const char* name;
        const char* moduleBytes;  // null: no module installed
    };
    for (const Case& c : {Case{"missing", nullptr}, Case{"not a shared object", "#!/bin/sh\n"}}) {
        SCOPED_TRACE(c.name);
        // A copy of the program laid out as installed, P/bin/foodweb, with
        // P/libexec/foodweb/foodweb-window.so as the case has it; it runs in
        // another folder.
        ProgramRun install;
        fs::create_directories(install.file("bin"));
        fs::create_directories(install.file("libexec/foodweb"));
        const fs::path copy = install.file("bin/foodweb");
        fs::copy_file(FOODWEB_BINARY, copy);
        const fs::path module = install.file("libexec/foodweb/foodweb-window.so");
        if (c.moduleBytes) {
            std::ofstream(module) << c.moduleBytes;
        }
        ProgramRun program;
        program.copyBackGif();
        const Outcome outcome = runWithoutDisplay(copy, program.directory());
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_TRUE(mentions(outcome.standardError, "window back end could not be loaded")) << outcome.standardError;
        EXPECT_TRUE(mentions(outcome.standardError, module.string()))
            << outcome.standardError;
        EXPECT_TRUE(mentions(outcome.standardError, "--headless")) << outcome.standardError;
        EXPECT_EQ(lineCount(outcome.standardError), 1) << outcome.standardError;
    }
}

}  // namespace
}  // namespace foodweb
