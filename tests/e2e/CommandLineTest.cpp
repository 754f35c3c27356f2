// The command line as a user meets it: help and version, usage errors that
// stop the program before it runs or writes anything, and a recorded key
// session that replays to the same final screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CommandLine, HelpAndVersionPrintOnStandardOutputWithStatus0) {
    struct Case {
        std::string option;
        std::string printedStart;  // what standard output starts with
        bool whole;                // and is, when set
    };
    const Case cases[] = {
        {"--help", "Usage: foodweb", false},
        {"-h", "Usage: foodweb", false},
        {"--version", "foodweb 1.0.0\n", true},
        {"-V", "foodweb 1.0.0\n", true},
    };
    const ProgramRun program;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const RunResult result = program.run({c.option});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardOutput.rfind(c.printedStart, 0), 0u) << result.standardOutput;
        if (c.whole) {
            EXPECT_EQ(result.standardOutput, c.printedStart);
        }
        EXPECT_EQ(result.standardError, "");
    }
}

TEST(CommandLine, BadInputIsOneLineOnStandardErrorWithStatus2AndNothingWritten) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string seeHelp = " (see --help)\n";
    const Case cases[] = {
        {{"--bogus"}, "foodweb: unknown option --bogus" + seeHelp},
        {{"--keys", "1{Entr}"}, "foodweb: --keys: unknown key name \"{Entr}\" at column 2" + seeHelp},
        {{"--keys-file", "missing.txt"},
         "foodweb: cannot read key file missing.txt: No such file or directory" + seeHelp},
        {{"--scale", "0"}, "foodweb: --scale needs a whole number from 1 to 16, not \"0\"" + seeHelp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const ProgramRun program;
        std::vector<std::string> arguments{"--headless", "--screenshot", "shot.png", "--text-dump", "dump.txt",
                                           "--record-keys", "keys.txt"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult result = program.run(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardError, c.message);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_TRUE(fs::is_empty(program.directory())) << "the run left files behind";
    }
}

// The blanks before the menu choice end the title screens when there is a
// picture, and are ignored by the menu's number entry when there is none.
constexpr const char* kSession =
    "{wait} {wait} 1{Enter}{wait}ss+s{wait}b1{Enter}{wait}b{Enter}{wait}++q{wait}-s{wait}gs{wait}q{wait}2{Enter}{wait}";

TEST(CommandLine, ARecordedSessionReplaysToTheSameFinalScreen) {
    ProgramRun original;
    original.copyBackGif();
    original.writeFile("session.txt", kSession);
    const RunResult recorded =
        original.run({"--headless", "--keys-file", "session.txt", "--record-keys", "recorded.txt", "--text-dump",
                       "dump.txt", "--screenshot", "shot.png"});
    ASSERT_EQ(recorded.exitStatus, 3) << recorded.standardError;
    const std::string recording = contentsOf(original.file("recorded.txt"));
    ASSERT_NE(recording, "");

    ProgramRun replay;
    replay.copyBackGif();
    replay.writeFile("recorded.txt", recording);
    const RunResult replayed =
        replay.run({"--headless", "--keys-file", "recorded.txt", "--record-keys", "again.txt", "--text-dump",
                    "dump.txt", "--screenshot", "shot.png"});
    EXPECT_EQ(replayed.exitStatus, 3) << replayed.standardError;
    EXPECT_EQ(replay.textDump(), original.textDump());
    const IndexedImage originalShot = original.screenshot();
    const IndexedImage replayShot = replay.screenshot();
    EXPECT_TRUE(replayShot.indexes == originalShot.indexes) << "screenshot pixels differ";
    EXPECT_TRUE(replayShot.palette == originalShot.palette) << "screenshot palettes differ";
    EXPECT_EQ(contentsOf(replay.file("again.txt")), recording);
}

}  // namespace
}  // namespace foodweb::e2e
