// Signals end a headless run at whichever screen it is on, the way the
// program always ends: with 128 + the signal's number, the key recording
// so far in place, and the exports written. The program is held at a
// screen by a long script of keys that screen ignores; the signal is sent
// once the recording shows that those keys are being read.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <string_view>
#include <thread>
#include <vector>

#include "BackgroundProgram.h"
#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;
using testing::BackgroundProgram;

constexpr int kHoldingKeys = 1000000;

std::string repeated(const std::string& key, int count) {
    std::string keys;
    keys.reserve(key.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        keys += key;
    }
    return keys;
}

// Whether the key recording in progress (its temporary file) holds more
// than `bytes` yet.
bool recordingHolds(const fs::path& folder, std::uintmax_t bytes) {
    std::error_code absent;
    const std::uintmax_t size = fs::file_size(folder / "received.keys.part", absent);
    return !absent && size > bytes;
}

bool anyTemporaryFileLeft(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".part") {
            return true;
        }
    }
    return false;
}

// More than the keys that lead to a screen take in a recording: once it
// holds this much, the keys that hold the program at the screen are being
// read.
constexpr std::uintmax_t kPastTheLeadingKeys = 200;

// Waits, for at most 30 seconds, until the key recording in `folder` shows
// that the holding keys are being read.
void waitUntilTheHoldingKeysAreRead(const fs::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!recordingHolds(folder, kPastTheLeadingKeys) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

struct SignalCase {
    const char* screen;
    std::string keys;     // brings the program to the screen and holds it there
    const char* shows;    // a text of the screen in the text dump
    int signal;
};

TEST(Signal, EndsAHeadlessRunAtEveryScreenWithItsStatusAndEverythingWritten) {
    const SignalCase cases[] = {
        {"title", repeated("{Ctrl-Break}", kHoldingKeys), "The Thistlebrookery", SIGINT},
        {"menu", afterTitleScreens(repeated("{Up}", kHoldingKeys)), "Make Your Choice:", SIGTERM},
        {"simulation", afterTitleScreens("1{Enter}{wait}" + repeated("x", kHoldingKeys)), "GENERATION", SIGHUP},
        {"simulation", afterTitleScreens("1{Enter}{wait}" + repeated("x", kHoldingKeys)), "GENERATION", SIGINT},
        {"rate editor", afterTitleScreens("1{Enter}{wait}b" + repeated("{Up}", kHoldingKeys)), "Animal ID to Change:",
         SIGTERM},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + ", signal " + std::to_string(c.signal));
        ProgramRun run;
        ASSERT_TRUE(run.copyBackGif());
        run.writeFile("hold.keys", c.keys);
        BackgroundProgram program({FOODWEB_BINARY, "--headless", "--keys-file", "hold.keys", "--record-keys",
                                   "received.keys", "--text-dump", "dump.txt", "--screenshot", "shot.png"},
                                  run.directory());
        ASSERT_TRUE(program.started());
        waitUntilTheHoldingKeysAreRead(run.directory());
        program.sendSignal(c.signal);
        const std::optional<int> status = program.waitForExit(std::chrono::seconds(30));
        ASSERT_TRUE(status) << "still running";
        EXPECT_EQ(*status, 128 + c.signal) << program.standardError();
        EXPECT_EQ(program.standardError(), "");

        const std::string received = readAll(run.file("received.keys"));
        EXPECT_FALSE(received.empty());
        EXPECT_LT(received.size(), c.keys.size()) << "the signal came after the script ran out";
        EXPECT_FALSE(anyTemporaryFileLeft(run.directory()));
        EXPECT_NE(readAll(run.file("dump.txt")).find(c.shows), std::string::npos) << readAll(run.file("dump.txt"));
        EXPECT_TRUE(fs::exists(run.file("shot.png")));
    }
}

// Killed outright, the program can finish nothing: the target stays as it
// was, and the keys read so far are in the recording's temporary file.
TEST(Signal, AfterSIGKILLTheKeysReadSoFarAreInTheRecordingsTemporaryFile) {
    ProgramRun run;
    ASSERT_TRUE(run.copyBackGif());
    const std::string keys = afterTitleScreens("1{Enter}{wait}" + repeated("x", kHoldingKeys));
    run.writeFile("hold.keys", keys);
    BackgroundProgram program({FOODWEB_BINARY, "--headless", "--keys-file", "hold.keys", "--record-keys", "received.keys"},
                              run.directory());
    ASSERT_TRUE(program.started());
    waitUntilTheHoldingKeysAreRead(run.directory());
    program.sendSignal(SIGKILL);
    ASSERT_EQ(program.waitForExit(std::chrono::seconds(30)), -1);

    EXPECT_FALSE(fs::exists(run.file("received.keys")));
    const std::string partial = readAll(run.file("received.keys.part"));
    // Each "x" is recorded as "x", or as "{wait}x" where the program sat
    // idle before it, in one write.
    const std::string leading = "tt1{Enter}\n";
    ASSERT_GT(partial.size(), leading.size() + kPastTheLeadingKeys);
    EXPECT_EQ(partial.substr(0, leading.size()), leading);
    std::size_t at = leading.size();
    for (bool more = true; more;) {
        const std::string_view rest = std::string_view(partial).substr(at);
        more = rest.starts_with("{wait}x") || rest.starts_with("x");
        at += rest.starts_with("{wait}x") ? 7 : rest.starts_with("x") ? 1 : 0;
    }
    EXPECT_EQ(partial.substr(at), "") << "only whole keys, in order";
}

// The CSV series is written through row by row in the same way: killed
// outright after a step, the run leaves the header and both rows, whole,
// in the series' temporary file, and the target as it was; the GIF
// recording's temporary file is a whole GIF. The next run with the same
// outputs starts those files afresh and leaves none behind.
TEST(Signal, AfterSIGKILLEveryCsvRowSoFarIsInTheSeriesTemporaryFileUntilTheNextRun) {
    ProgramRun run;
    ASSERT_TRUE(run.copyBackGif());
    run.writeFile("series.csv", "an earlier series\n");
    const std::string keys = afterTitleScreens("1{Enter}{wait}s{wait}" + repeated("x", kHoldingKeys));
    run.writeFile("hold.keys", keys);
    const std::vector<std::string> outputs = {"--record-keys", "received.keys", "--csv", "series.csv",
                                              "--record-gif", "run.gif"};
    std::vector<std::string> arguments = {FOODWEB_BINARY, "--headless", "--keys-file", "hold.keys"};
    arguments.insert(arguments.end(), outputs.begin(), outputs.end());
    BackgroundProgram program(arguments, run.directory());
    ASSERT_TRUE(program.started());
    // The held keys are being read once the key recording has grown past
    // the leading ones: the step's row was written before them.
    waitUntilTheHoldingKeysAreRead(run.directory());
    program.sendSignal(SIGKILL);
    ASSERT_EQ(program.waitForExit(std::chrono::seconds(30)), -1);

    EXPECT_EQ(readAll(run.file("series.csv")), "an earlier series\n");
    // The Basic Setup's values and those after one step (Grass 3000 + 93,
    // Rabbit 375 - 31), as the series' own test works them out.
    EXPECT_EQ(readAll(run.file("series.csv.part")),
              "setup,generation,sunlight,Grass,Rabbit,Fox,species3\n"
              "1,0,3100,3000,375,4,0\n"
              "1,1,3100,3093,344,4,0\n");
    const std::string gif = readAll(run.file("run.gif.part"));
    EXPECT_TRUE(gif.starts_with("GIF89a") && gif.ends_with(";")) << gif.size() << " bytes";

    std::vector<std::string> again = {"--headless", "--keys", afterTitleScreens("1{Enter}{wait}")};
    again.insert(again.end(), outputs.begin(), outputs.end());
    EXPECT_EQ(run.run(again).exitStatus, 3);
    EXPECT_TRUE(readAll(run.file("series.csv")).starts_with("setup,"));
    EXPECT_FALSE(anyTemporaryFileLeft(run.directory()));
}

}  // namespace
}  // namespace foodweb::e2e
