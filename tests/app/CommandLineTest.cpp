/*
 * Checks the command-line parser by handing it argument lists and comparing what comes back: the
 * action, the options, the message and the exit status. The tests go through parse, which builds
 * the argument array a real start would pass, and only the returned CommandLine is examined, so no
 * window opens and no simulation runs. Tests that need a key file write it into a scratch
 * directory first, because the parser reads the file while it parses. The result also depends on
 * XDG_STATE_HOME and HOME, so tests about kept sessions hold a StateFolderVariables object, which
 * must be alive when parse is called and restores the environment afterwards.
 */
#include "app/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "app/KeptSessionFolder.h"
#include "app/OutputFile.h"
#include "app/TextFile.h"
#include "support/ScratchDirectory.h"

namespace foodweb {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Puts the program name in front, as main receives it, so parse({"--headless"}) passes a count of
// 2. The array borrows the characters of `arguments`; that is taken by value and lives until the
// call has returned, so the pointers stay valid throughout the parsing.
CommandLine parse(std::vector<std::string> arguments) {
    std::vector<const char*> argv{"foodweb"};
    for (const std::string& argument : arguments) {
        // An empty argument is passed on as an empty string, not dropped, which the `--scale ""`
        // case below relies on.
        argv.push_back(argument.c_str());
    }
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Pins the value of each option left out. The empty paths mean that no output was asked for, and a
// scale of 0 lies outside the 1 to 16 that --scale accepts, so it can't be confused with a given
// one.
TEST(CommandLine, NoOptionsRunsTheWindowWithDefaults) {
    const CommandLine line = parse({});
    EXPECT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_FALSE(line.options.headless);
    EXPECT_TRUE(line.options.keys.empty());
    EXPECT_EQ(line.options.screenshotPath, "");
    EXPECT_EQ(line.options.textDumpPath, "");
    EXPECT_EQ(line.options.recordKeysPath, "");
    EXPECT_EQ(line.options.scale, 0);
    EXPECT_FALSE(line.options.fullscreen);
    EXPECT_EQ(line.options.csvPath, "");
    EXPECT_EQ(line.options.recordGifPath, "");
    EXPECT_EQ(line.options.runRate, 30);
    EXPECT_EQ(line.options.scaling, WindowScaling::Sharp);
    EXPECT_EQ(line.options.aspect, WindowAspect::FourToThree);
}

TEST(CommandLine, EveryOptionSetsItsField) {
    const test::ScratchDirectory scratch;
    const std::string keyFile = scratch.file("keys.txt");
    std::string error;
    // An assertion that stops the test: without the key file the parse below would fail for a
    // reason that has nothing to do with the options.
    ASSERT_TRUE(writeFileAtomically(keyFile, "1{Enter}\n3{Enter}\n", error)) << error;

    // 16 and 1000 are the largest values --scale and --run-rate take; the usage-error table
    // refuses 17 and 1001, so the two tests together fix the upper limits.
    const CommandLine line = parse({"--headless", "--keys-file", keyFile, "--screenshot", "a.png", "--text-dump",
                                    "a.txt", "--record-keys", "rec.txt", "--scale", "16", "--fullscreen", "--csv",
                                    "a.csv", "--record-gif", "a.gif", "--run-rate", "1000"});
    // On a refusal the parser's own message is printed, and the field checks, which would then say
    // nothing useful, are skipped.
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.message;
    EXPECT_TRUE(line.options.headless);
    // The script is kept as written, line ends included, not as decoded keys.
    EXPECT_EQ(line.options.keys.source, "1{Enter}\n3{Enter}\n");
    EXPECT_EQ(line.options.screenshotPath, "a.png");
    EXPECT_EQ(line.options.textDumpPath, "a.txt");
    EXPECT_EQ(line.options.recordKeysPath, "rec.txt");
    EXPECT_EQ(line.options.scale, 16);
    EXPECT_TRUE(line.options.fullscreen);
    EXPECT_EQ(line.options.csvPath, "a.csv");
    EXPECT_EQ(line.options.recordGifPath, "a.gif");
    EXPECT_EQ(line.options.runRate, 1000);

    // The inline script needs a parse of its own, since --keys and --keys-file cannot both be
    // given. The scale of 1 covers the lower limit.
    const CommandLine inlineScript = parse({"--keys", "s{wait}q", "--scale", "1"});
    ASSERT_EQ(inlineScript.action, CommandLine::Action::Run) << inlineScript.message;
    EXPECT_EQ(inlineScript.options.keys.source, "s{wait}q");
    EXPECT_EQ(inlineScript.options.scale, 1);

    struct Shape {
        std::vector<std::string> arguments;
        WindowScaling scaling;
        WindowAspect aspect;
    };
    // The first row leaves out --aspect and expects its default, so setting one option must not
    // disturb the other; the last row gives the two in the opposite order.
    const Shape shapes[] = {
        {{"--scaling", "integer"}, WindowScaling::Integer, WindowAspect::FourToThree},
        {{"--scaling", "nearest", "--aspect", "1:1"}, WindowScaling::Nearest, WindowAspect::Square},
        {{"--aspect", "4:3", "--scaling", "sharp"}, WindowScaling::Sharp, WindowAspect::FourToThree},
    };
    for (const Shape& shape : shapes) {
        // Names the row in a failure report, as the expectations in the loop have the same line
        // numbers for every row.
        SCOPED_TRACE(::testing::PrintToString(shape.arguments));
        const CommandLine shaped = parse(shape.arguments);
        ASSERT_EQ(shaped.action, CommandLine::Action::Run) << shaped.message;
        EXPECT_EQ(shaped.options.scaling, shape.scaling);
        EXPECT_EQ(shaped.options.aspect, shape.aspect);
    }
}

TEST(CommandLine, HelpAndVersionPrintAndExitWithStatus0) {
    const CommandLine version = parse({"--version"});
    EXPECT_EQ(version.action, CommandLine::Action::PrintAndExit);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.message, "foodweb 1.0.0\n");

    // Help wins from the middle of the line: --headless before it is accepted, and --bogus after
    // it is never reached, so it causes no usage error.
    const CommandLine help = parse({"--headless", "--help", "--bogus"});
    EXPECT_EQ(help.action, CommandLine::Action::PrintAndExit);
    EXPECT_EQ(help.exitStatus, 0);
    // How to play comes first: the keys of every screen.
    EXPECT_THAT(help.message,
                StartsWith("foodweb, the food-web simulator: sunlight feeds Grass, Rabbits eat Grass,\n"
                           "Foxes eat Rabbits. How to play:\n"
                           "  title screens  any key goes on\n"
                           "  menu           a number and Enter: 1 Basic Setup starts the simulation,\n"
                           "                 2 shows the menu again, 3 quits\n"
                           "  simulation     one key, lower case: s one generation, + or - sunlight up\n"
                           "                 or down by 10, b the rate editor, g the graph only (for the\n"
                           "                 rest of the run), q back to the menu\n"
                           "  rate editor    a species number (0 Grass, 1 Rabbit, 2 Fox) and Enter,\n"
                           "                 then b (birth rate) or d (death rate) and Enter; + and -\n"
                           "                 then change that rate by one, q goes back\n"
                           "\n"
                           "Usage: foodweb [OPTION]...\n"));
    // The start of the help text is compared word for word above; from here on only the presence
    // of each piece is checked, so the layout of the option list can change without breaking the
    // test.
    for (const char* option : {"--headless", "--keys SCRIPT", "--keys-file FILE", "--screenshot FILE.png",
                               "--text-dump FILE.txt", "--record-keys FILE", "--scale N", "--fullscreen",
                               "-h, --help", "-V, --version", "--csv FILE", "--record-gif FILE", "--run-rate N",
                               "{wait}", "{shot FILE.png}", "{repeat N KEY}", "{Ctrl-Break}",
                               "F12", "F9", "F5", "Alt+Enter", "F11", "--scaling MODE", "--aspect 4:3|1:1", "back.gif in the working directory",
                               "../share/foodweb/back.gif", "Exit status: 0", "--resume", "Kept sessions",
                               "$XDG_STATE_HOME/foodweb"}) {
        EXPECT_THAT(help.message, HasSubstr(option));
    }

    // The short spellings are the same options.
    EXPECT_EQ(parse({"-h"}).message, help.message);
    // Compared with the long spelling's message, not with a second copy of the text, so a change
    // to the help or version text needs no edit here.
    EXPECT_EQ(parse({"-V"}).message, version.message);
}

TEST(CommandLine, UsageErrorsAreOneLineWithStatus2) {
    const test::ScratchDirectory scratch;
    // Only a path: no file is created there, which is what brings up "No such file or directory".
    const std::string missing = scratch.file("missing.txt");
    const std::string badFile = scratch.file("bad.txt");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(badFile, "1{Enter}\n{Sapce}", error)) << error;
    // A sparse file one byte over the limit: refused by its size, unread.
    const std::string hugeFile = scratch.file("huge.keys");
    // The temporary stream creates an empty file and closes it at once; resize_file needs a file
    // that already exists.
    std::ofstream{hugeFile}.close();
    // 64 << 20 is 67108864 bytes, the largest size allowed, and the one byte more makes 67108865,
    // the smallest size that must be refused.
    std::filesystem::resize_file(hugeFile, (std::uintmax_t{64} << 20) + 1);

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The ending shared by the usage errors in this table. The errors of --resume, tested further
    // down, end without it.
    const std::string seeHelp = " (see --help)\n";
    // Each row pairs an argument list with the whole expected message, so wording, quoting and the
    // final line break are all fixed. Columns count from 1: in "1{Entr}" the digit is column 1 and
    // the brace column 2. An option given twice is refused whether the values agree (--headless)
    // or differ (--scale 2, then 3).
    const Case cases[] = {
        {{"--bogus"}, "foodweb: unknown option --bogus" + seeHelp},
        {{"-x"}, "foodweb: unknown option -x" + seeHelp},
        {{"-help"}, "foodweb: unknown option -help" + seeHelp},
        {{"--keys=ab"}, "foodweb: unknown option --keys=ab" + seeHelp},
        {{"back.gif"}, "foodweb: unexpected argument \"back.gif\"" + seeHelp},
        {{"--keys"}, "foodweb: --keys needs an argument" + seeHelp},
        {{"--keys-file", hugeFile}, "foodweb: cannot read key file " + hugeFile + ": larger than 64 MiB" + seeHelp},
        // A device without an end is read up to the limit, never further.
        {{"--keys-file", "/dev/zero"}, "foodweb: cannot read key file /dev/zero: larger than 64 MiB" + seeHelp},
        {{"--headless", "--screenshot"}, "foodweb: --screenshot needs an argument" + seeHelp},
        {{"--text-dump"}, "foodweb: --text-dump needs an argument" + seeHelp},
        {{"--record-keys"}, "foodweb: --record-keys needs an argument" + seeHelp},
        {{"--keys-file"}, "foodweb: --keys-file needs an argument" + seeHelp},
        {{"--scale"}, "foodweb: --scale needs an argument" + seeHelp},
        {{"--scale", "0"}, "foodweb: --scale needs a whole number from 1 to 16, not \"0\"" + seeHelp},
        {{"--scale", "17"}, "foodweb: --scale needs a whole number from 1 to 16, not \"17\"" + seeHelp},
        {{"--scale", "-2"}, "foodweb: --scale needs a whole number from 1 to 16, not \"-2\"" + seeHelp},
        {{"--scale", "2x"}, "foodweb: --scale needs a whole number from 1 to 16, not \"2x\"" + seeHelp},
        {{"--scale", ""}, "foodweb: --scale needs a whole number from 1 to 16, not \"\"" + seeHelp},
        {{"--run-rate", "0"}, "foodweb: --run-rate needs a whole number from 1 to 1000, not \"0\"" + seeHelp},
        {{"--run-rate", "1001"}, "foodweb: --run-rate needs a whole number from 1 to 1000, not \"1001\"" + seeHelp},
        {{"--run-rate", "3.5"}, "foodweb: --run-rate needs a whole number from 1 to 1000, not \"3.5\"" + seeHelp},
        {{"--csv"}, "foodweb: --csv needs an argument" + seeHelp},
        {{"--record-gif"}, "foodweb: --record-gif needs an argument" + seeHelp},
        {{"--scaling"}, "foodweb: --scaling needs an argument" + seeHelp},
        {{"--scaling", "bilinear"}, "foodweb: --scaling needs sharp, integer or nearest, not \"bilinear\"" + seeHelp},
        {{"--scaling", "Sharp"}, "foodweb: --scaling needs sharp, integer or nearest, not \"Sharp\"" + seeHelp},
        {{"--aspect", "16:9"}, "foodweb: --aspect needs 4:3 or 1:1, not \"16:9\"" + seeHelp},
        {{"--aspect", "4:3", "--aspect", "1:1"}, "foodweb: --aspect given twice" + seeHelp},
        {{"--keys", "1{Entr}"}, "foodweb: --keys: unknown key name \"{Entr}\" at column 2" + seeHelp},
        {{"--keys", "{wait"}, "foodweb: --keys: \"{\" without a closing \"}\" at column 1" + seeHelp},
        {{"--keys-file", badFile},
         "foodweb: " + badFile + ": unknown key name \"{Sapce}\" at line 2, column 1" + seeHelp},
        {{"--keys-file", missing},
         "foodweb: cannot read key file " + missing + ": No such file or directory" + seeHelp},
        {{"--keys-file", scratch.file("")}, "foodweb: cannot read key file " + scratch.file("") +
                                                ": Is a directory" + seeHelp},
        {{"--keys", "a", "--keys-file", badFile}, "foodweb: --keys and --keys-file cannot both be given" + seeHelp},
        {{"--headless", "--headless"}, "foodweb: --headless given twice" + seeHelp},
        {{"--scale", "2", "--scale", "3"}, "foodweb: --scale given twice" + seeHelp},
        {{"--version", "--bogus"}, "foodweb 1.0.0\n"},  // stops at the first option that ends the run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::PrintAndExit);
        EXPECT_EQ(line.message, c.message);
        // The status is derived from the message: errors begin with "foodweb: ", colon included,
        // and expect 2, while the version line "foodweb 1.0.0" has no colon there and expects 0.
        EXPECT_EQ(line.exitStatus, c.message.starts_with("foodweb: ") ? 2 : 0);
    }
}

// A byte-order mark ("UTF-8 with BOM", as some editors save) begins a key
// file but is no key; anywhere else its bytes are typed as they are.
TEST(CommandLine, AByteOrderMarkStartingAKeyFileIsNotTyped) {
    const test::ScratchDirectory scratch;
    const std::string keyFile = scratch.file("keys.txt");
    std::string error;
    // The last hex escape ends at the brace because a brace is no hex digit; a letter from a to f
    // or a digit directly after it would be read as part of the escape.
    ASSERT_TRUE(writeFileAtomically(keyFile, "\xEF\xBB\xBF{wait}1{Enter}", error)) << error;
    const CommandLine line = parse({"--keys-file", keyFile});
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.message;
    EXPECT_EQ(line.options.keys.source, "{wait}1{Enter}");
}

// A character device is written straight through by every output aimed at
// it, so it may take many; a file, or a pipe, is one output's.
TEST(CommandLine, ACharacterDeviceMayTakeTheOutputsOfManyOptions) {
    // Five outputs share one device here, the {shot} inside the key script among them, so targets
    // named in a script have to be let through as well as those of the options.
    const CommandLine line = parse({"--csv", "/dev/null", "--record-keys", "/dev/null", "--record-gif", "/dev/null",
                                    "--screenshot", "/dev/null", "--keys", "{shot /dev/null}"});
    EXPECT_EQ(line.action, CommandLine::Action::Run) << line.message;
}

// The state folder's variables for one test, put back as they were after it.
class StateFolderVariables {
public:
    // A null pointer removes the variable for the test, which is different from setting it to an
    // empty string.
    StateFolderVariables(const char* stateHome, const char* home) {
        set("XDG_STATE_HOME", stateHome);
        set("HOME", home);
    }
    // A variable that was not set before is removed again instead of being left empty, so later
    // tests in the same process find the environment unchanged.
    ~StateFolderVariables() {
        for (const auto& [name, value] : earlier_) {
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        }
    }
    // A copy would put the earlier values back a second time, possibly in the middle of another
    // test.
    StateFolderVariables(const StateFolderVariables&) = delete;
    StateFolderVariables& operator=(const StateFolderVariables&) = delete;

private:
    void set(const char* name, const char* value) {
        // The pointer from getenv may become invalid once the variable is changed, so the value is
        // copied into a string before setenv or unsetenv runs.
        const char* earlier = std::getenv(name);
        earlier_.emplace_back(name, earlier ? std::optional<std::string>(earlier) : std::nullopt);
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // The names are kept as bare pointers, which works because set is called only with string
    // literals; the values are owned copies. An empty optional stands for "was not set".
    std::vector<std::pair<const char*, std::optional<std::string>>> earlier_;
};

TEST(CommandLine, AWindowRunKeepsItsSessionInTheStateFolderAHeadlessOneNowhere) {
    const test::ScratchDirectory scratch;
    const std::string stateHome = scratch.file("state");
    // Both variables are set, and the folder expected below comes from XDG_STATE_HOME, so it takes
    // precedence over HOME.
    const StateFolderVariables variables(stateHome.c_str(), "/home/u");
    EXPECT_EQ(parse({}).options.keptSessionFolder, std::filesystem::path(scratch.file("state")) / "foodweb");
    EXPECT_EQ(parse({"--headless"}).options.keptSessionFolder, std::filesystem::path());
    EXPECT_FALSE(std::filesystem::exists(scratch.file("state"))) << "made by the session, not by reading options";
    // Laid over `variables`, which is still alive: this object saves the values set above. Being
    // destroyed first, it puts those back, and then `variables` restores the ones from before the
    // test.
    const StateFolderVariables none(nullptr, nullptr);
    EXPECT_EQ(parse({}).options.keptSessionFolder, std::filesystem::path());
}

TEST(CommandLine, ResumeTypesTheKeptKeysBeforeTheScript) {
    const test::ScratchDirectory scratch;
    const std::string stateHome = scratch.file("state");
    // HOME is removed too, so the state folder can come only from the scratch directory and no
    // session of the person running the tests can be picked up.
    const StateFolderVariables variables(stateHome.c_str(), nullptr);
    const std::filesystem::path folder = std::filesystem::path(scratch.file("state")) / "foodweb";
    std::filesystem::create_directories(folder);
    std::string error;
    const std::string kept = (folder / "session-2027-01-02T17-17-27.045Z-42.keys").string();
    ASSERT_TRUE(writeFileAtomically(kept, "{wait} {wait} 1{Enter}\n{wait}s", error)) << error;

    const CommandLine alone = parse({"--resume"});
    ASSERT_EQ(alone.action, CommandLine::Action::Run) << alone.message;
    EXPECT_EQ(alone.options.keys.source, "{wait} {wait} 1{Enter}\n{wait}s");
    EXPECT_EQ(alone.options.keptSessionFolder, folder) << "the resumed run keeps a session of its own";

    // --resume comes last on the line, yet the kept keys are expected first: the order of the
    // options doesn't decide the order of typing. The two scripts are joined with nothing between
    // them, so "{wait}s" and "+{shot a.png}" become "{wait}s+{shot a.png}".
    const CommandLine withScript = parse({"--headless", "--keys", "+{shot a.png}", "--resume"});
    ASSERT_EQ(withScript.action, CommandLine::Action::Run) << withScript.message;
    EXPECT_EQ(withScript.options.keys.source, "{wait} {wait} 1{Enter}\n{wait}s+{shot a.png}");
    // The joined script still yields the screenshot paths of the part given with --keys.
    EXPECT_EQ(withScript.options.keys.shotPaths, std::vector<std::string>{"a.png"});

    // The file that supplies the keys cannot also be the file they are recorded to, and the
    // refusal names it by its full path.
    EXPECT_EQ(parse({"--resume", "--record-keys", kept}).message,
              "foodweb: --record-keys: " + kept + " is the session being resumed\n");
}

// "Nothing to resume" and a kept file that cannot be replayed are usage
// errors: one line that says why, status 2, nothing run.
TEST(CommandLine, NothingToResumeSaysWhyWithStatus2) {
    const test::ScratchDirectory scratch;
    const std::filesystem::path folder = std::filesystem::path(scratch.file("state")) / "foodweb";
    const std::string session = (folder / "session-2027-01-02T17-17-27.045Z-42.keys").string();
    const std::string prefix = "foodweb: --resume: ";
    const std::string stateHome = scratch.file("state");
    // The four rows go from the outside in: no state folder, a folder without a session, a session
    // with a misspelt key, and one that parses but holds a {shot}.
    const struct {
        bool stateFolderSet;
        const char* keptKeys;  // the one session's keys, if there is one
        std::string message;
    } cases[] = {
        {false, nullptr, prefix + "nothing to resume: no state folder, as neither XDG_STATE_HOME nor HOME names one\n"},
        {true, nullptr, prefix + "nothing to resume: no session is kept in " + folder.string() + "\n"},
        {true, "1{Entr}", prefix + "cannot resume " + session + ": unknown key name \"{Entr}\" at column 2\n"},
        {true, "{shot /tmp/x.png}",
         prefix + "cannot resume " + session + ": it holds a {shot}, which a kept session never does\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each row starts from an empty folder; otherwise the session written for one row would
        // still be found by the next. For the second row the folder exists and is empty, which
        // gives "no session is kept".
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (c.keptKeys) {
            std::string error;
            ASSERT_TRUE(writeFileAtomically(session, c.keptKeys, error)) << error;
        }
        // Made anew for each row and destroyed at the end of the pass, so the environment is
        // restored between rows. With both pointers null, as in the first row, neither variable
        // names a folder, even though the scratch folder exists on disk.
        const StateFolderVariables variables(c.stateFolderSet ? stateHome.c_str() : nullptr, nullptr);
        const CommandLine line = parse({"--resume"});
        EXPECT_EQ(line.action, CommandLine::Action::PrintAndExit);
        EXPECT_EQ(line.message, c.message);
        EXPECT_EQ(line.exitStatus, 2);
    }
}

}  // namespace
}  // namespace foodweb
