// The program with the window back end when it is told to stop or loses its
// display: signals end it with 128 + the signal's number whether a window
// is open or the program waits in text mode on a terminal (which it gives
// back as it found it), and a killed X server ends it with one line and
// status 2, as does a window another client destroys. Either way the key
// recording and the exports are written first.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "BackgroundProgram.h"
#include "E2eHarness.h"
#include "XvfbSession.h"

namespace foodweb {
namespace {

namespace fs = std::filesystem;
using e2e::ProgramRun;
using testing::BackgroundProgram;
using testing::XvfbSession;
using namespace std::chrono_literals;

constexpr const char* kTitle = "The Thistlebrookery";

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until `ready` holds; false when it does not within a few seconds.
template <typename Condition>
bool waitUntil(Condition ready) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Whether the key recording in progress (its temporary file) holds keys yet.
bool recordingHasKeys(const fs::path& folder) {
    std::error_code absent;
    return fs::file_size(folder / "received.keys.part", absent) > 0 && !absent;
}

class WindowFault : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.running()) {
            GTEST_SKIP() << "no X server for the window tests: " << xvfb_.failure();
        }
        if (!run_.copyBackGif()) {
            GTEST_SKIP() << "no assets/back.gif in the repository";
        }
    }

    // Starts the program in its window, types one key (the title screen
    // goes) and waits until the recording holds it.
    void startAndTypeAKey() {
        program_ = std::make_unique<BackgroundProgram>(
            std::vector<std::string>{FOODWEB_BINARY, "--scale", "1", "--record-keys", "received.keys",
                                     "--screenshot", "shot.png", "--record-gif", "run.gif"},
            run_.directory());
        ASSERT_TRUE(program_->started());
        window_ = xvfb_.findWindow(kTitle);
        ASSERT_NE(window_, 0u) << program_->standardError();
        xvfb_.focus(window_);
        ASSERT_TRUE(xvfb_.xdotool({"key", "space"}));
        ASSERT_TRUE(waitUntil([&] { return recordingHasKeys(run_.directory()); })) << "the key never arrived";
    }

    void expectOutputsWritten() {
        EXPECT_EQ(readAll(run_.file("received.keys")), "{wait} \n");
        EXPECT_TRUE(fs::exists(run_.file("shot.png")));
        EXPECT_EQ(readAll(run_.file("run.gif")).substr(0, 6), "GIF89a");
    }

    void removeOutputs() {
        for (const char* name : {"received.keys", "shot.png", "run.gif"}) {
            fs::remove(run_.file(name));
        }
    }

    XvfbSession xvfb_;
    ProgramRun run_;
    std::unique_ptr<BackgroundProgram> program_;
    testing::WindowId window_ = 0;
};

TEST_F(WindowFault, ASignalEndsTheProgramWithItsWindowOpen) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        startAndTypeAKey();
        program_->sendSignal(signal);
        EXPECT_EQ(program_->waitForExit(10s), 128 + signal) << program_->standardError();
        EXPECT_EQ(program_->standardError(), "");
        expectOutputsWritten();
        removeOutputs();
    }
}

// A picture that fails before the display switch ("Overflow": a minimum code
// size of 15) leaves the program in the failure end's key wait in text
// mode, reading the terminal in raw mode, with no window open.
TEST_F(WindowFault, ASignalInTheTextModeKeyWaitEndsItAndGivesTheTerminalBack) {
    run_.writeFile("back.gif", std::string("GIF87a\x40\x01\xc8\x00\x00\x00\x00", 13) +
                                   std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x0f", 11));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        BackgroundProgram program({FOODWEB_BINARY}, run_.directory(), BackgroundProgram::Input::Terminal);
        ASSERT_TRUE(program.started());
        const std::optional<termios> before = program.terminalMode();
        ASSERT_TRUE(before);
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<termios> now = program.terminalMode();
            return now && (now->c_lflag & ICANON) == 0;
        })) << "the program never waited for a key: " << program.standardOutput();
        EXPECT_NE(program.standardOutput().find("Hit any key to return to system"), std::string::npos);

        program.sendSignal(signal);
        EXPECT_EQ(program.waitForExit(10s), 128 + signal);
        const std::optional<termios> after = program.terminalMode();
        ASSERT_TRUE(after);
        EXPECT_EQ(after->c_lflag, before->c_lflag) << "the terminal was left in raw mode";
        EXPECT_EQ(after->c_iflag, before->c_iflag);
    }
}

// F12 names the file it saved on standard output; with no reader there any
// more, or none at all (closed by the shell, where the first file the run
// opens would take its place), the screenshot is still saved, the loss is
// said once, and the run goes on to end as it would, its files whole.
TEST_F(WindowFault, AClosedStandardOutputCostsOnlyTheSavedNamesLines) {
    for (const BackgroundProgram::Output output :
         {BackgroundProgram::Output::ClosedPipe, BackgroundProgram::Output::Closed}) {
        SCOPED_TRACE(output == BackgroundProgram::Output::Closed ? "closed" : "a pipe without a reader");
        program_ = std::make_unique<BackgroundProgram>(
            std::vector<std::string>{FOODWEB_BINARY, "--scale", "1", "--record-keys", "received.keys"},
            run_.directory(), BackgroundProgram::Input::Empty, output);
        ASSERT_TRUE(program_->started());
        window_ = xvfb_.findWindow(kTitle);
        ASSERT_NE(window_, 0u) << program_->standardError();
        xvfb_.focus(window_);
        for (const char* name : {"foodweb-001.png", "foodweb-002.png"}) {
            ASSERT_TRUE(xvfb_.xdotool({"key", "F12"}));
            ASSERT_TRUE(waitUntil([&] { return fs::exists(run_.file(name)); })) << program_->standardError();
        }
        ASSERT_TRUE(xvfb_.xdotool({"key", "space"}));
        ASSERT_TRUE(waitUntil([&] { return recordingHasKeys(run_.directory()); })) << "the key never arrived";
        program_->sendSignal(SIGTERM);
        EXPECT_EQ(program_->waitForExit(10s), 128 + SIGTERM);
        EXPECT_EQ(program_->standardError(), "foodweb: standard output was closed\n");
        EXPECT_EQ(readAll(run_.file("received.keys")), "{wait} \n") << "nothing but the keys in the recording";
        for (const char* name : {"foodweb-001.png", "foodweb-002.png", "received.keys"}) {
            fs::remove(run_.file(name));
        }
    }
}

// An F9 recording is written under its own name as it goes, a whole GIF
// after every frame: killed outright, the run leaves one that plays.
TEST_F(WindowFault, AnF9RecordingIsAWholeGifWhenTheRunIsKilledOutright) {
    startAndTypeAKey();
    ASSERT_TRUE(xvfb_.xdotool({"key", "F9"}));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(run_.file("foodweb-001.gif")); })) << program_->standardError();
    for (int key = 0; key < 3; ++key) {
        ASSERT_TRUE(xvfb_.xdotool({"key", "space"}));
        std::this_thread::sleep_for(100ms);
    }
    program_->sendSignal(SIGKILL);
    EXPECT_EQ(program_->waitForExit(10s), -1);
    const std::string gif = readAll(run_.file("foodweb-001.gif"));
    EXPECT_TRUE(gif.starts_with("GIF89a")) << gif.size() << " bytes";
    EXPECT_TRUE(gif.ends_with(";")) << "no trailer after " << gif.size() << " bytes";
}

TEST_F(WindowFault, AKilledXServerEndsTheProgramWithOneLineAndStatus2) {
    startAndTypeAKey();
    xvfb_.killServer();
    EXPECT_EQ(program_->waitForExit(10s), 2);
    EXPECT_EQ(program_->standardError(), "foodweb: the display was lost\n");
    expectOutputsWritten();
}

// Another client ends the window: xkill's way (the server destroys it and
// drops its client) and a plain close that does not ask first (the window
// destroyed, the connection kept, so every later request on the window
// fails).
TEST_F(WindowFault, AWindowDestroyedByAnotherClientEndsTheProgramWithOneLineAndStatus2) {
    for (const char* command : {"windowkill", "windowclose"}) {
        SCOPED_TRACE(command);
        startAndTypeAKey();
        ASSERT_TRUE(xvfb_.xdotool({command, std::to_string(window_)}));
        EXPECT_EQ(program_->waitForExit(10s), 2);
        EXPECT_EQ(program_->standardError(), "foodweb: the display was lost\n");
        expectOutputsWritten();
        removeOutputs();
    }
}

}  // namespace
}  // namespace foodweb
