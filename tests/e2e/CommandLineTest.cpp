// The command line as a user meets it: help and version, usage errors that
// stop the program before it runs or writes anything, a recorded key
// session that replays to the same final screen, and a kept window session
// resumed without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that recordings compare byte for byte. A file that cannot be opened gives an
// empty string, not an error.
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
        {"--help", "foodweb, the food-web simulator: ", false},  // how to play first
        {"-h", "foodweb, the food-web simulator: ", false},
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

// Each bad argument comes after valid requests for a screenshot, a text dump and a recording. A
// program that opened its outputs before it had checked the whole command line would leave a file
// and fail the last check.
TEST(CommandLine, BadInputIsOneLineOnStandardErrorWithStatus2AndNothingWritten) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string seeHelp = " (see --help)\n";
    // Columns count from 1: in 1{Entr} the brace is the second character, hence column 2.
    const Case cases[] = {
        {{"--bogus"}, "foodweb: unknown option --bogus" + seeHelp},
        {{"--keys", "1{Entr}"}, "foodweb: --keys: unknown key name \"{Entr}\" at column 2" + seeHelp},
        {{"--keys-file", "missing.txt"},
         "foodweb: cannot read key file missing.txt: No such file or directory" + seeHelp},
        {{"--scale", "0"}, "foodweb: --scale needs a whole number from 1 to 16, not \"0\"" + seeHelp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // A new directory for each case, with nothing copied in, so whatever is found there
        // afterwards came from the run.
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

// A headless run has no keyboard: when its script runs out while the
// program waits for a key, the run ends with status 3 and says so in one
// line, whatever screen it is on; a script that quits says nothing.
TEST(CommandLine, AHeadlessScriptThatRunsOutSaysSoInOneLine) {
    struct Case {
        std::string keys;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"", 3, kScriptEndedLine},                                      // at the first title screen
        {afterTitleScreens(""), 3, kScriptEndedLine},                   // at the menu
        {"{wait} {wait} 1{Enter}{wait}s{wait}", 3, kScriptEndedLine},  // --help's example
        {afterTitleScreens("1{Enter}b"), 3, kScriptEndedLine},          // at a prompt of the rate editor
        {afterTitleScreens("3{Enter}"), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ProgramRun program;
        ASSERT_TRUE(program.copyBackGif());
        const RunResult result = program.run({"--headless", "--keys", c.keys});
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.standardError, c.error);
    }
}

// A key script costs its text and little more: ten million keys, read in
// whole and checked before the run, take no more memory at their peak than
// the file's size and a few megabytes besides. (Under the sanitizers every
// byte has its shadow, and the figure says nothing.)
TEST(CommandLine, AKeyFileCostsItsSizeInMemoryAndNoMore) {
#ifdef FOODWEB_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory hides what the script costs";
#endif
    constexpr std::size_t kKeys = 10'000'000;
    constexpr long kAllowanceKilobytes = 8 * 1024;
    ProgramRun program;
    ASSERT_TRUE(program.copyBackGif());
    // The menu's 3 ends the run before the held keys are typed: what is
    // measured is the script read and checked.
    std::string keys = afterTitleScreens("3{Enter}");
    for (std::size_t i = 0; i < kKeys; i += 2) {
        keys += "x{Up}";
    }
    program.writeFile("long.keys", keys);
    const RunResult result = program.run({"--headless", "--keys-file", "long.keys"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const long fileKilobytes = static_cast<long>(keys.size() / 1024);
    EXPECT_LE(result.peakMemoryKilobytes, fileKilobytes + kAllowanceKilobytes)
        << "a file of " << fileKilobytes << " KiB";
}

// Plays a session while recording it, then plays the recording in a second directory while
// recording again. Matching screens show that the recording is complete, and matching recordings
// show that replaying changes nothing in it.
TEST(CommandLine, ARecordedSessionReplaysToTheSameFinalScreen) {
    ProgramRun original;
    original.copyBackGif();
    original.writeFile("session.txt", kSession);
    const RunResult recorded =
        original.run({"--headless", "--keys-file", "session.txt", "--record-keys", "recorded.txt", "--text-dump",
                       "dump.txt", "--screenshot", "shot.png"});
    ASSERT_EQ(recorded.exitStatus, 3) << recorded.standardError;
    const std::string recording = contentsOf(original.file("recorded.txt"));
    // A missing recording also reads as empty. Stopping here keeps the second run from replaying
    // nothing.
    ASSERT_NE(recording, "");

    ProgramRun replay;
    replay.copyBackGif();
    replay.writeFile("recorded.txt", recording);
    const RunResult replayed =
        replay.run({"--headless", "--keys-file", "recorded.txt", "--record-keys", "again.txt", "--text-dump",
                    "dump.txt", "--screenshot", "shot.png"});
    EXPECT_EQ(replayed.exitStatus, 3) << replayed.standardError;
    // textDump itself expects 25 rows, so two missing dumps fail instead of passing as equal.
    EXPECT_EQ(replay.textDump(), original.textDump());
    const IndexedImage originalShot = original.screenshot();
    const IndexedImage replayShot = replay.screenshot();
    // Compared through EXPECT_TRUE so that a failure prints one short line, not the contents of
    // the vectors.
    EXPECT_TRUE(replayShot.indexes == originalShot.indexes) << "screenshot pixels differ";
    EXPECT_TRUE(replayShot.palette == originalShot.palette) << "screenshot palettes differ";
    EXPECT_EQ(contentsOf(replay.file("again.txt")), recording);
}

// A window session's kept keys, replayed without a window: the screen and
// the series of a session that crashed, written to files; a headless run
// keeps no session of its own. With nothing kept there is nothing to
// resume: one line, status 2, nothing run.
TEST(CommandLine, AHeadlessResumeReplaysTheKeptSessionAndKeepsNone) {
    ProgramRun resumed;
    resumed.copyBackGif();
    ::setenv("XDG_STATE_HOME", resumed.file("state").c_str(), 1);
    const RunResult nothing = resumed.run({"--headless", "--resume", "--screenshot", "shot.png"});
    EXPECT_EQ(nothing.exitStatus, 2);
    EXPECT_EQ(nothing.standardError, "foodweb: --resume: nothing to resume: no session is kept in " +
                                         resumed.file("state/foodweb").string() + "\n");
    EXPECT_FALSE(fs::exists(resumed.file("shot.png")));

    fs::create_directories(resumed.file("state/foodweb"));
    const fs::path kept = resumed.file("state/foodweb/session-2027-01-02T17-17-27.045Z-42.keys");
    std::ofstream(kept) << kSession;
    const RunResult replayed =
        resumed.run({"--headless", "--resume", "--text-dump", "dump.txt", "--csv", "series.csv"});
    EXPECT_EQ(replayed.exitStatus, 3) << replayed.standardError;

    ProgramRun scripted;
    scripted.copyBackGif();
    scripted.writeFile("session.txt", kSession);
    ASSERT_EQ(scripted.run({"--headless", "--keys-file", "session.txt", "--text-dump", "dump.txt", "--csv",
                            "series.csv"}).exitStatus, 3);
    EXPECT_EQ(resumed.textDump(), scripted.textDump());
    EXPECT_EQ(contentsOf(resumed.file("series.csv")), contentsOf(scripted.file("series.csv")));
    EXPECT_EQ(std::distance(fs::directory_iterator(resumed.file("state/foodweb")), fs::directory_iterator()), 1)
        << "a headless run keeps no session";
    EXPECT_EQ(contentsOf(kept), kSession);
}

}  // namespace
}  // namespace foodweb::e2e
