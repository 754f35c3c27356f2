// Fault runs: the real program against damaged and unreachable pictures and
// a long random key session. Every run must end by itself in one of the
// program's defined ways (an exit status with its message, never a signal
// or the hang guard), and a picture that exists must be left exactly as it
// was. The many runs of a case go in parallel.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BackgroundProgram.h"
#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;

// A hang guard, not a time limit: a run takes a few milliseconds, more
// under the sanitizers.
constexpr std::chrono::seconds kHangGuard(30);

const char* const kRefusalLines[] = {"Not a GIF87a file.", "Bad screen descriptor.", "Unknown extension type.",
                                     "Can't handle local colormaps."};

// How a run that loads a picture ended, as one word for tables and counts:
// the refusal line, the run-time failure's text, "shown" when the picture
// was drawn and the first title screen waited for a key, or a description
// of anything else.
std::string endingOf(const RunResult& result) {
    if (result.timedOut) {
        return "hang";
    }
    if (result.exitStatus < 0) {
        return "killed by a signal";
    }
    if (result.exitStatus == 3 && result.standardOutput.empty() && result.standardError == kScriptEndedLine) {
        return "shown";
    }
    if (result.exitStatus == 1) {
        for (const char* line : kRefusalLines) {
            if (result.standardOutput == std::string(line) + "\n" && result.standardError == result.standardOutput) {
                return line;
            }
        }
        const std::size_t reportEnd = result.standardError.find(" in module ZORV     at address ");
        if (reportEnd != std::string::npos && result.standardError.find('\n') == result.standardError.size() - 1) {
            return result.standardError.substr(0, reportEnd);
        }
    }
    return "status " + std::to_string(result.exitStatus) + ", output \"" + result.standardOutput + "\", errors \"" +
           result.standardError + "\"";
}

// Runs `job(folder, 0)` to `job(folder, count - 1)` on all cores; each
// worker thread has a working folder of its own for its runs.
void inParallel(std::size_t count, const std::function<void(ProgramRun&, std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            ProgramRun folder;
            for (std::size_t i = next++; i < count; i = next++) {
                job(folder, i);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

// One headless start with `contents` as back.gif; the ending, and whether
// the file was left with the same bytes and modification time.
struct PictureRun {
    std::string ending;
    bool pictureKept = false;
};

PictureRun startWithPicture(ProgramRun& program, const std::string& contents) {
    program.writeFile("back.gif", contents);
    const fs::file_time_type before = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(program.file("back.gif"), before);
    PictureRun run;
    run.ending = endingOf(program.run({"--headless"}, kHangGuard));
    run.pictureKept = readAll(program.file("back.gif")) == contents &&
                      fs::last_write_time(program.file("back.gif")) == before;
    return run;
}

// Where the image separator of a well-formed file stands: after the header,
// the global colour map and any extension blocks.
std::size_t imageSeparatorAt(const std::string& gif) {
    const auto byte = [&gif](std::size_t at) { return static_cast<unsigned char>(gif.at(at)); };
    std::size_t at = 13;
    if ((byte(10) & 0x80) != 0) {
        at += 3u << ((byte(10) & 7) + 1);
    }
    while (byte(at) == 0x21) {
        at += 2;
        while (byte(at) != 0) {
            at += 1 + byte(at);
        }
        ++at;
    }
    EXPECT_EQ(byte(at), 0x2C) << "the picture's first block after its extensions";
    return at;
}

TEST(FaultRun, TheTitlePictureCutShortAtEveryLengthEndsInADefinedOutcome) {
    const std::string picture = readAll(repositoryBackGif());
    ASSERT_GT(picture.size(), 13u) << repositoryBackGif();
    const std::size_t separatorAt = imageSeparatorAt(picture);

    std::vector<PictureRun> runs(picture.size() + 1);
    inParallel(runs.size(), [&](ProgramRun& program, std::size_t length) {
        runs[length] = startWithPicture(program, picture.substr(0, length));
    });

    std::map<std::string, int> counts;
    for (std::size_t length = 0; length < runs.size(); ++length) {
        const std::string& ending = runs[length].ending;
        ++counts[ending];
        EXPECT_TRUE(runs[length].pictureKept) << "cut at " << length;
        if (length < 6) {
            EXPECT_EQ(ending, "Not a GIF87a file.") << "cut at " << length;
        } else if (length <= separatorAt) {
            EXPECT_EQ(ending, "Unknown extension type.") << "cut at " << length;
        } else if (length < picture.size()) {
            // Missing data reads as 0 up to the next count byte, which ends
            // the image data early, unless the zeros finish the last row.
            EXPECT_TRUE(ending == "Illegal function call" || ending == "shown") << "cut at " << length << ": " << ending;
        } else {
            EXPECT_EQ(ending, "shown") << "the whole picture";
        }
    }
    for (const auto& [ending, count] : counts) {
        std::cout << "  " << count << " x " << ending << "\n";
    }
}

TEST(FaultRun, EveryCorpusPictureEndsInADefinedOutcome) {
    const fs::path corpus = fs::path(FOODWEB_SHARED_DIR) / "gif-corpus";
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << corpus << " is ABSENT: the third-party corpus runs were not made "
                        "(configure with -DFOODWEB_SHARED_DIR=FOLDER to make them)";
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (entry.is_regular_file() && entry.path().filename() != "README.md") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<PictureRun> runs(files.size());
    inParallel(files.size(), [&](ProgramRun& program, std::size_t i) {
        runs[i] = startWithPicture(program, readAll(files[i]));
    });

    const std::vector<std::string> defined = {kRefusalLines[0], kRefusalLines[1], kRefusalLines[2], kRefusalLines[3],
                                              "Illegal function call", "Overflow", "shown"};
    std::map<std::string, int> counts;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ++counts[runs[i].ending];
        EXPECT_NE(std::find(defined.begin(), defined.end(), runs[i].ending), defined.end())
            << files[i] << ": " << runs[i].ending;
        EXPECT_TRUE(runs[i].pictureKept) << files[i];
    }
    for (const auto& [ending, count] : counts) {
        std::cout << "  " << count << " x " << ending << "\n";
    }
}

TEST(FaultRun, AMissingPictureInAReadOnlyFolderIsRefusedPermission) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: a read-only folder does not stop the program from creating back.gif";
    }
    const LoneProgram lone;
    ProgramRun program;
    fs::permissions(program.directory(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(endingOf(program.runProgram(lone.path(), {"--headless"}, kHangGuard)), "Permission denied");
    EXPECT_FALSE(fs::exists(program.file("back.gif")));
}

// What a file is before and after a run: its bytes, size and modification
// time, or for a link where it points.
struct FileState {
    std::string bytes;
    std::uintmax_t size = 0;
    fs::file_time_type modified{};
    std::string linkTarget;
    friend bool operator==(const FileState&, const FileState&) = default;
};

// Every file and link in the folder and its subfolders, by path.
std::map<fs::path, FileState> snapshotOf(const fs::path& folder) {
    std::map<fs::path, FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        FileState state;
        if (entry.is_symlink()) {
            state.linkTarget = fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            state.bytes = readAll(entry.path());
            state.size = entry.file_size();
            state.modified = entry.last_write_time();
        } else {
            continue;
        }
        files[entry.path().lexically_relative(folder)] = state;
    }
    return files;
}

// Outputs aimed at every target they must not hit, and at targets where
// the write can only fail. A refused target stops the run before anything
// runs (status 2, one line naming the option and the reason); a write that
// fails at the end turns the run's status into 1. Either way no file that
// existed before the run changes, but the named output itself, and
// nothing new appears but the named output.
TEST(FaultRun, OutputsAimedAtBadTargetsChangeNoOtherFile) {
    const std::string keys = afterTitleScreens("1{Enter}{wait}s{wait}");
    // One byte longer than a name the temporary file NAME.part leaves room for.
    const std::string tooLong(static_cast<std::size_t>(::pathconf(fs::temp_directory_path().c_str(), _PC_NAME_MAX)) - 4, 'n');
    const std::string tooLongError = tooLong + ": the file name is too long (at most " +
                                     std::to_string(tooLong.size() - 1) +
                                     " bytes, leaving room for the temporary .part added while it is written)\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string error;        // standard error, whole
        std::string output = "";  // the one file the run may write
    };
    const std::vector<Case> cases = {
        {{"--screenshot", tooLong}, 2, "foodweb: --screenshot: " + tooLongError},
        {{"--keys", keys + "{shot " + tooLong + "}"}, 2, "foodweb: {shot}: " + tooLong + ": " + tooLongError},
        {{"--screenshot", "back.gif"}, 2, "foodweb: --screenshot: back.gif is the title picture\n"},
        {{"--text-dump", "./back.gif"}, 2, "foodweb: --text-dump: ./back.gif is the title picture\n"},
        {{"--record-keys", "picture-link.gif"}, 0, "", "picture-link.gif"},  // the link is replaced
        {{"--record-keys", "folder/../back.gif"}, 2, "foodweb: --record-keys: folder/../back.gif is the title picture\n"},
        {{"--keys", "{shot back.gif}"}, 2, "foodweb: {shot}: back.gif is the title picture\n"},
        {{"--keys-file", "session.keys", "--record-keys", "session.keys"}, 2,
         "foodweb: --record-keys: session.keys is the key file being read\n"},
        {{"--keys-file", "session.keys", "--screenshot", "keys-link.keys"}, 0, "", "keys-link.keys"},
        {{"--keys-file", "keys-link.keys", "--text-dump", "session.keys"}, 2,
         "foodweb: --text-dump: session.keys is the key file being read\n"},
        {{"--screenshot", "same.out", "--text-dump", "same.out"}, 2,
         "foodweb: --text-dump: same.out is also written by --screenshot\n"},
        {{"--keys", "{shot old.png}", "--screenshot", "./old.png"}, 2,
         "foodweb: {shot}: old.png is also written by --screenshot\n"},
        {{"--screenshot", ""}, 2, "foodweb: --screenshot: the file name is empty\n"},
        {{"--screenshot", "folder"}, 2, "foodweb: --screenshot: folder is a folder\n"},
        {{"--text-dump", "missing/dump.txt"}, 2, "foodweb: --text-dump: the folder missing does not exist\n"},
        {{"--record-keys", "old.png/keys"}, 2, "foodweb: --record-keys: old.png is not a folder\n"},
        {{"--keys", "{shot   }"}, 2, "foodweb: --keys: \"{shot   }\" at column 1: no file name: {shot FILE.png} (see --help)\n"},
        {{"--screenshot", "/dev/full"}, 1, "foodweb: --screenshot: /dev/full: No space left on device\n"},
        {{"--text-dump", "/dev/full"}, 1, "foodweb: --text-dump: /dev/full: No space left on device\n"},
        {{"--record-keys", "/dev/full"}, 1, "foodweb: --record-keys: /dev/full: No space left on device\n"},
        {{"--csv", "/dev/full"}, 1, "foodweb: --csv: /dev/full: No space left on device\n"},
        {{"--record-gif", "/dev/full"}, 1, "foodweb: --record-gif: /dev/full: No space left on device\n"},
        {{"--csv", "back.gif"}, 2, "foodweb: --csv: back.gif is the title picture\n"},
        {{"--record-gif", "old.png"}, 0, "", "old.png"},
        {{"--csv", "link.png"}, 0, "", "link.png"},
        {{"--screenshot", "old.png"}, 0, "", "old.png"},
        {{"--screenshot", "link.png"}, 0, "", "link.png"},
        {{"--screenshot", "dangling.png"}, 0, "", "dangling.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        ProgramRun program;
        ASSERT_TRUE(program.copyBackGif());
        fs::create_directory(program.file("folder"));
        program.writeFile("session.keys", keys);
        program.writeFile("old.png", "an old screenshot");
        program.writeFile("precious.png", "what the link names");
        fs::create_symlink("precious.png", program.file("link.png"));
        fs::create_symlink("folder/nowhere.png", program.file("dangling.png"));
        fs::create_symlink("back.gif", program.file("picture-link.gif"));
        fs::create_symlink("session.keys", program.file("keys-link.keys"));
        const std::map<fs::path, FileState> before = snapshotOf(program.directory());

        std::vector<std::string> arguments = {"--headless"};
        const bool hasScript = std::find(c.arguments.begin(), c.arguments.end(), "--keys") != c.arguments.end() ||
                               std::find(c.arguments.begin(), c.arguments.end(), "--keys-file") != c.arguments.end();
        if (!hasScript) {
            arguments.insert(arguments.end(), {"--keys", keys});
        }
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult result = program.run(arguments, kHangGuard);
        // A run that ends by itself here is the script running out (3, and
        // its line), or a failed write turning that into 1.
        EXPECT_EQ(result.exitStatus, c.status == 0 ? 3 : c.status);
        EXPECT_EQ(result.standardError, c.status == 2 ? c.error : kScriptEndedLine + c.error);
        if (c.status == 2) {
            EXPECT_EQ(result.standardOutput, "") << "nothing runs after a refusal";
        }

        std::map<fs::path, FileState> after = snapshotOf(program.directory());
        if (!c.output.empty()) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(program.file(c.output)))) << "the output replaces a link";
            EXPECT_NE(after[c.output], before.at(c.output));
            after.erase(c.output);
        }
        std::map<fs::path, FileState> unchanged = before;
        unchanged.erase(c.output);
        EXPECT_TRUE(after == unchanged) << "a file other than the named output changed, appeared or went";
    }
}

// One rule for every output: one with nothing to hold (no frame shown, no
// point plotted, no key received) is reported in one line, turns the end
// into a failure, and leaves the file it was to replace as it was; one that
// has something is written whole, a CSV with its header.
TEST(FaultRun, AnOutputWithNothingToHoldKeepsTheFileItWasToReplace) {
    const std::vector<std::string> outputs = {"--csv", "series.csv", "--record-keys", "session.keys",
                                              "--screenshot", "shot.png", "--text-dump", "dump.txt",
                                              "--record-gif", "run.gif"};
    const std::string csvKept = "foodweb: --csv: no point was plotted, so series.csv was not written\n";
    const std::string keysKept = "foodweb: --record-keys: no key was received, so session.keys was not written\n";
    struct Case {
        std::string name;
        std::string picture;  // back.gif; empty for the repository's
        std::string keys;
        int status;
        std::string error;               // standard error, whole
        std::vector<std::string> kept;   // the files left as they were; the others are written
    };
    const std::vector<Case> cases = {
        {"the picture refused", "not a picture", "{wait}", 1,
         "Not a GIF87a file.\n" + csvKept + keysKept +
             "foodweb: --record-gif: no graphics frame was shown, so run.gif was not written\n"
             "foodweb: --screenshot: no graphics frame was shown, so shot.png was not written\n"
             "foodweb: --text-dump: no graphics frame was shown, so dump.txt was not written\n",
         {"series.csv", "session.keys", "shot.png", "dump.txt", "run.gif"}},
        {"the menu left at once", "", afterTitleScreens("3{Enter}"), 1, csvKept, {"series.csv"}},
        {"a script that ends at the title", "", "{wait}", 1, kScriptEndedLine + csvKept + keysKept,
         {"series.csv", "session.keys"}},
        {"one point plotted", "", afterTitleScreens("1{Enter}{wait}"), 3, kScriptEndedLine, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        ASSERT_TRUE(run.usePicture(c.picture));
        for (std::size_t i = 1; i < outputs.size(); i += 2) {
            run.writeFile(outputs[i], "an earlier " + outputs[i]);
        }
        std::vector<std::string> arguments = {"--headless", "--keys", c.keys};
        arguments.insert(arguments.end(), outputs.begin(), outputs.end());
        const RunResult result = run.run(arguments, kHangGuard);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.standardError, c.error);
        for (std::size_t i = 1; i < outputs.size(); i += 2) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), outputs[i]) != c.kept.end();
            EXPECT_EQ(readAll(run.file(outputs[i])) == "an earlier " + outputs[i], kept) << outputs[i];
        }
        if (c.kept.empty()) {
            EXPECT_TRUE(readAll(run.file("series.csv")).starts_with("setup,generation,sunlight,Grass,Rabbit,Fox,"));
        }
    }
}

// A device has nothing to keep: a series or recording with nothing to hold
// that goes into one is no failure and no report (the page reads both so).
TEST(FaultRun, NothingToHoldIntoADeviceIsNoFailure) {
    for (const char* option : {"--csv", "--record-keys"}) {
        SCOPED_TRACE(option);
        ProgramRun run;
        ASSERT_TRUE(run.copyBackGif());
        const std::string keys = option == std::string("--csv") ? afterTitleScreens("3{Enter}") : "{wait}";
        const RunResult result = run.run({"--headless", "--keys", keys, option, "/dev/null"}, kHangGuard);
        const bool csv = option == std::string("--csv");
        EXPECT_EQ(result.exitStatus, csv ? 0 : 3);
        // The recording's run ends with its script, which is said; nothing
        // is said of the output.
        EXPECT_EQ(result.standardError, csv ? "" : kScriptEndedLine);
    }
}

// A run refused for want of a display writes nothing: the recording, the
// GIF and the CSV it was to replace are left as they were.
TEST(FaultRun, ARunWithoutADisplayLeavesTheRecordingItWasToReplace) {
    ProgramRun run;
    ASSERT_TRUE(run.copyBackGif());
    run.writeFile("session.keys", "an earlier session");
    run.writeFile("run.gif", "an earlier recording");
    run.writeFile("series.csv", "an earlier series");
    const std::map<fs::path, FileState> before = snapshotOf(run.directory());
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedWayland = wayland ? wayland : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const RunResult result = run.run(
        {"--record-keys", "session.keys", "--record-gif", "run.gif", "--csv", "series.csv"}, kHangGuard);
    if (display) {
        ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    }
    if (wayland) {
        ::setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    }
    EXPECT_EQ(result.exitStatus, 2) << result.standardError;
    EXPECT_TRUE(snapshotOf(run.directory()) == before);
}

// /dev/stdout names the process's standard output, here a plain file: the
// dump goes into it, and the system's link is never replaced.
TEST(FaultRun, AnExportToStandardOutputGoesIntoWhateverStandardOutputIs) {
    ProgramRun run;
    ASSERT_TRUE(run.copyBackGif());
    testing::BackgroundProgram program(
        {FOODWEB_BINARY, "--headless", "--keys", afterTitleScreens("1{Enter}{wait}"), "--text-dump", "/dev/stdout"},
        run.directory());
    ASSERT_EQ(program.waitForExit(kHangGuard), 3) << program.standardError();
    const std::string printed = program.standardOutput();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 25) << printed;
    EXPECT_NE(printed.find("GENERATION"), std::string::npos) << printed;
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

// Standard output a pipe whose reader has gone (`foodweb ... | head -1`
// once head has ended): the run goes on to its end and writes every file
// it can; what went to standard output itself is said to be lost once, and
// an output aimed there is a failed output (status 1).
TEST(FaultRun, AClosedStandardOutputCostsNoOtherOutput) {
    const std::string keys = afterTitleScreens("1{Enter}{wait}s{wait}");
    struct Case {
        std::string name;
        std::string picture;  // back.gif; empty for the repository's
        std::vector<std::string> arguments;
        int status;
        std::string error;  // standard error, whole
    };
    const std::vector<Case> cases = {
        {"the series to standard output", "", {"--keys", keys, "--csv", "/dev/stdout"}, 1,
         kScriptEndedLine + std::string("foodweb: --csv: /dev/stdout: Broken pipe\n")},
        {"the text dump to standard output", "", {"--keys", keys, "--text-dump", "/dev/stdout"}, 1,
         kScriptEndedLine + std::string("foodweb: --text-dump: /dev/stdout: Broken pipe\n")},
        {"the refusal's text", "not a picture", {}, 1, "foodweb: standard output was closed\nNot a GIF87a file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        ASSERT_TRUE(run.usePicture(c.picture));
        std::vector<std::string> arguments = {FOODWEB_BINARY, "--headless"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        if (c.picture.empty()) {
            arguments.insert(arguments.end(),
                             {"--record-keys", "received.keys", "--screenshot", "shot.png", "--record-gif", "run.gif"});
        }
        testing::BackgroundProgram program(arguments, run.directory(), testing::BackgroundProgram::Input::Empty,
                                           testing::BackgroundProgram::Output::ClosedPipe);
        EXPECT_EQ(program.waitForExit(kHangGuard), c.status) << program.standardError();
        EXPECT_EQ(program.standardError(), c.error);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(run.directory())) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {"back.gif", "program-stderr.txt"};
        if (c.picture.empty()) {
            expected = {"back.gif", "program-stderr.txt", "received.keys", "run.gif", "shot.png"};
        }
        EXPECT_EQ(left, expected) << "every output in place, no temporary file left";
    }
}

// A random session: keys that take the program through the menu, the
// simulation screen and the rate editor and back, and keys that mean
// nothing there. The menu's quit is left out (no "3", and nothing that
// rounds to 3) so that the session runs to the end of its keys.
std::string randomSession(std::size_t keyCount, unsigned seed) {
    struct Key {
        const char* text;
        int weight;
    };
    static const Key kKeys[] = {
        {"s", 300}, {"+", 70},  {"-", 70},  {"b", 40},  {"q", 30},  {"g", 2},     {"1{Enter}", 40}, {"{Enter}", 110},
        {"0", 15},  {"1", 30},  {"2", 30},  {"4", 10},  {"5", 10},  {"9", 10},   {" ", 25},        {",", 8},
        {"\"", 8},  {"x", 10},  {"S", 5},   {"Q", 5},   {"{Backspace}", 25},   {"{Esc}", 5},     {"{Up}", 5},
        {"{F1}", 3}, {"{Del}", 3}, {"{Tab}", 3}, {"{{", 3},
    };
    std::vector<int> weights;
    for (const Key& key : kKeys) {
        weights.push_back(key.weight);
    }
    std::mt19937 random(seed);
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    std::string script = afterTitleScreens("1{Enter}");
    for (std::size_t i = 0; i < keyCount; ++i) {
        script += kKeys[pick(random)].text;
    }
    return script;
}

TEST(FaultRun, AHundredThousandRandomKeysEndInADefinedWay) {
    constexpr unsigned kSeed = 20261222;
    ProgramRun program;
    ASSERT_TRUE(program.copyBackGif());
    const std::string before = readAll(program.file("back.gif"));
    program.writeFile("keys.txt", randomSession(100000, kSeed));
    const RunResult result =
        program.run({"--headless", "--keys-file", "keys.txt", "--record-keys", "received.txt"}, std::chrono::seconds(300));
    ASSERT_FALSE(result.timedOut) << "seed " << kSeed;
    // The script running out is the expected end; a generation that
    // overflows after many rate changes ends with its report instead.
    EXPECT_TRUE(result.exitStatus == 3 || (result.exitStatus == 1 && endingOf(result) == "Overflow"))
        << "seed " << kSeed << ": " << endingOf(result);
    EXPECT_EQ(readAll(program.file("back.gif")), before);
    std::cout << "  status " << result.exitStatus << ", " << fs::file_size(program.file("received.txt"))
              << " bytes of keys received\n";
}

}  // namespace
}  // namespace foodweb::e2e
