// The session between the Console and a back end: the order in which key
// sources answer a poll, what it lets the back end do at each poll, and
// what it makes of host keys, here with a fake back end. HeadlessRunTest
// and KeyRecordingTest run it around the headless back end.
#include "app/Session.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/TextFile.h"
#include "support/FakeBackEnd.h"
#include "support/PngFile.h"
#include "support/ScratchDirectory.h"

namespace foodweb {
namespace {

// A frame's palette, which stays as it is until the next frame (Host.h).
const Palette kBlackPalette{};

using testing::FakeBackEnd;
using namespace std::chrono_literals;

class SessionAround : public ::testing::Test {
protected:
    // A window-like session (not headless) around the fake back end.
    void start(const std::string& script = "", int runRate = 30) {
        auto fake = std::make_unique<FakeBackEnd>();
        backEnd = fake.get();
        HostOptions options;
        options.runRate = runRate;
        std::string error;
        options.keys = parseKeyScript(script, error).value();
        session = Session::start(std::move(fake), std::move(options), error);
        ASSERT_TRUE(session) << error;
    }

    std::string describe(const InputEvent& event) {
        switch (event.kind) {
            case InputKind::None: return "-";
            case InputKind::Key: return event.text.str();
            case InputKind::Break: return "BREAK";
            case InputKind::EndOfInput: return "END";
            case InputKind::Quit: return "QUIT";
            case InputKind::HostCommand: return "HOST";
            case InputKind::Signal: return "SIGNAL" + std::to_string(event.signal);
            case InputKind::DisplayLost: return "LOST";
        }
        return "?";
    }

    // What `count` polls answer, blank-separated.
    std::string polls(int count) {
        std::string answers;
        for (int i = 0; i < count; ++i) {
            answers += (answers.empty() ? "" : " ") + describe(session->pollInput());
        }
        return answers;
    }

    // The keys delivered by polls over `duration`.
    std::string keysOver(std::chrono::milliseconds duration) {
        std::string keys;
        for (const auto end = std::chrono::steady_clock::now() + duration; std::chrono::steady_clock::now() < end;) {
            const InputEvent event = session->pollInput();
            EXPECT_NE(event.kind, InputKind::HostCommand) << "a host key reached the program";
            keys += event.text;
        }
        return keys;
    }

    int pollsAllowedToWait() const {
        int count = 0;
        for (const PollState& state : backEnd->polls) {
            count += state.wait != PollWait::NoWait;
        }
        return count;
    }

    FakeBackEnd* backEnd = nullptr;
    std::unique_ptr<Session> session;
};

TEST_F(SessionAround, TheScriptTypesAheadOfTheKeyboardWhileClosingTheWindowOvertakesBoth) {
    start("ab{wait}c");
    backEnd->typeKeys("x");
    EXPECT_EQ(polls(5), "a b - c x") << "x waits for the whole script, its {wait} included";
    start("ab");
    backEnd->typeKeys("y");
    backEnd->queueEvent({InputKind::Quit, {}});
    EXPECT_EQ(polls(2), "a QUIT") << "the keys typed queue behind the script, closing does not";
    EXPECT_EQ(polls(2), "b y");
}

TEST_F(SessionAround, HostKeysAreCommandsThatNeverReachTheProgram) {
    start();
    backEnd->queueCommand(HostCommand::ToggleFullScreen);
    backEnd->typeKeys("k");
    backEnd->queueCommand(HostCommand::ToggleFullScreen);
    backEnd->queueCommand(HostCommand::ToggleAutoRun);
    backEnd->queueCommand(HostCommand::ToggleAutoRun);
    EXPECT_EQ(polls(5), "- k - - -");
    EXPECT_FALSE(backEnd->fullScreen) << "toggled twice";
    EXPECT_EQ(backEnd->notices, "full screen on\nfull screen off\nauto-run 30/s\nauto-run off\n");
}

// The program itself reads capitals as it always did; only the notice is new.
TEST_F(SessionAround, ACapitalLetterAtTheCommandPollSaysKeysAreLowerCase) {
    struct Case {
        WaitKind wait;
        const char* keys;
        const char* notices;
    };
    const Case cases[] = {
        {WaitKind::CommandPoll, "G", "keys are lower case\n"},
        {WaitKind::CommandPoll, "gB+", "keys are lower case\n"},
        {WaitKind::CommandPoll, "gs+-q", ""},
        {WaitKind::LineInput, "ABC", ""},
        {WaitKind::Other, "T", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        start();
        session->noteWait(c.wait);
        backEnd->typeKeys(c.keys);
        EXPECT_EQ(polls(static_cast<int>(std::string(c.keys).size())), [&] {
            std::string typed;
            for (const char key : std::string(c.keys)) {
                typed += (typed.empty() ? "" : " ") + std::string(1, key);
            }
            return typed;
        }()) << "the keys reach the program as typed";
        EXPECT_EQ(backEnd->notices, c.notices);
    }
}

TEST_F(SessionAround, ANotedSignalAnswersBeforeTheBackEndIsPolled) {
    start("a");
    backEnd->queueEvent({InputKind::Quit, {}});
    std::raise(SIGTERM);
    EXPECT_EQ(polls(1), "SIGNAL" + std::to_string(SIGTERM));
    EXPECT_TRUE(backEnd->polls.empty());
}

// The back end may sleep only while the program sits idle and no source
// has a key due.
TEST_F(SessionAround, TheBackEndWaitsOnlyWhenTheProgramSitsIdleWithNothingToType) {
    start("a{wait}b");
    EXPECT_EQ(polls(4), "a - b -");
    EXPECT_EQ(pollsAllowedToWait(), 0) << "the script was not played out, or the program not idle";
    EXPECT_EQ(polls(1), "-");
    EXPECT_EQ(backEnd->polls.back().wait, PollWait::MayWait);
    backEnd->typeKeys("xy");
    EXPECT_EQ(polls(3), "x y -");
    EXPECT_EQ(backEnd->polls[backEnd->polls.size() - 3].wait, PollWait::MayWait) << "the idle poll that took x";
    EXPECT_EQ(backEnd->polls[backEnd->polls.size() - 2].wait, PollWait::NoWait) << "after a key, not idle";
    const ScreenMemory frame{};
    session->showFrame(frame, kBlackPalette, FrameChange{});
    EXPECT_EQ(polls(2), "- -");
    EXPECT_EQ(backEnd->polls[backEnd->polls.size() - 2].wait, PollWait::NoWait) << "after a frame, not idle";
    EXPECT_TRUE(backEnd->polls[backEnd->polls.size() - 2].settled);
}

TEST_F(SessionAround, AutoRunTypesOnlyAtTheCommandPoll) {
    start("", 1000);
    for (const WaitKind kind : {WaitKind::Other, WaitKind::LineInput}) {
        session->noteWait(kind);
        backEnd->queueCommand(HostCommand::ToggleAutoRun);
        EXPECT_EQ(keysOver(20ms), "") << "typed into wait kind " << static_cast<int>(kind);
        backEnd->queueCommand(HostCommand::ToggleAutoRun);
        EXPECT_EQ(keysOver(1ms), "");
    }
    EXPECT_EQ(backEnd->notices, "auto-run 1000/s\nauto-run off\nauto-run 1000/s\nauto-run off\n");
}

TEST_F(SessionAround, AutoRunTypesSUntilAnyOtherKeyOrBreakStopsItAndThatIsDelivered) {
    for (const InputEvent& stop : {InputEvent{InputKind::Key, "+"}, InputEvent{InputKind::Break, {}}}) {
        start("", 1000);
        session->noteWait(WaitKind::CommandPoll);
        EXPECT_EQ(keysOver(5ms), "") << "types nothing while off";
        backEnd->queueCommand(HostCommand::ToggleAutoRun);
        const std::string typed = keysOver(20ms);
        EXPECT_GE(typed.size(), 2u);
        EXPECT_EQ(typed, std::string(typed.size(), 's'));

        backEnd->queueEvent(stop);
        const InputEvent delivered = session->pollInput();
        EXPECT_EQ(delivered.kind, stop.kind);
        EXPECT_EQ(delivered.text, stop.text);
        EXPECT_EQ(keysOver(5ms), "");
        EXPECT_EQ(backEnd->notices, "auto-run 1000/s\nauto-run off\n");
    }
}

TEST_F(SessionAround, WhileAutoRunTypesTheBackEndNeverSleepsUntilAKey) {
    // The page's MayWait lasts until the next key: auto-run would stall.
    start("", 1000);
    session->noteWait(WaitKind::CommandPoll);
    EXPECT_EQ(polls(3), "- - -") << "idle from the third quiet poll on";
    EXPECT_GT(pollsAllowedToWait(), 0) << "while off, the idle program's polls may wait";
    backEnd->queueCommand(HostCommand::ToggleAutoRun);
    EXPECT_EQ(session->pollInput().kind, InputKind::None) << "the poll that takes F5";
    backEnd->polls.clear();
    EXPECT_NE(keysOver(30ms), "");
    for (const PollState& state : backEnd->polls) {
        EXPECT_NE(state.wait, PollWait::MayWait);
    }
}

// The user waits in the window for the file a host key writes: when there
// is none, the title says so at once, besides the line on standard error,
// and the run's status then tells of it.
TEST_F(SessionAround, AHostKeysFileThatCannotBeWrittenIsSaidAtOnceInTheTitle) {
    start();
    backEnd->queueCommand(HostCommand::SaveScreenshot);
    backEnd->queueCommand(HostCommand::ToggleGifRecording);
    polls(2);
    EXPECT_EQ(backEnd->notices, "F12 failed: no graphics frame was shown\nF9 failed: no graphics frame was shown\n");

    const ScreenMemory frame{};
    session->showFrame(frame, kBlackPalette, FrameChange{});
    backEnd->notices.clear();
    backEnd->diagnostics.clear();
    // A folder that takes no new file, whoever runs the test.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path("/proc");
    backEnd->queueCommand(HostCommand::SaveScreenshot);
    backEnd->queueCommand(HostCommand::ToggleGifRecording);
    polls(2);
    std::filesystem::current_path(before);
    const std::string notices = backEnd->notices;
    EXPECT_EQ(notices.rfind("F12 failed: ", 0), 0u) << notices;
    EXPECT_NE(notices.find("\nF9 failed: "), std::string::npos) << notices;
    EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), 2) << notices;
    EXPECT_EQ(backEnd->diagnostics.rfind("foodweb: F12: ", 0), 0u) << backEnd->diagnostics;
    EXPECT_NE(backEnd->diagnostics.find("\nfoodweb: F9: "), std::string::npos) << backEnd->diagnostics;
    EXPECT_EQ(session->end(0), 1);
}

// The back end presents later from what it was handed (the page at its
// next refresh, the window at its next present): the program's own copy
// of the last frame shown, which the Console keeps as shown until the next
// (its tests), handed on as it is; F12 saves that same frame after a run
// of keys typed ahead, each of which the program drew and showed.
TEST_F(SessionAround, TheBackEndAndF12HaveTheLastFrameShown) {
    const test::ScratchDirectory scratch;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.file(""));
    start();
    // A frame for each key: each stays as shown until the next is.
    std::vector<ScreenMemory> frames(4);
    Palette palette{};
    palette[1] = {63, 0, 0};
    frames[0][0] = 1;
    session->showFrame(frames[0], palette, FrameChange{});
    polls(1);
    EXPECT_EQ(backEnd->shownPixels, &frames[0]);
    EXPECT_EQ(backEnd->shownPalette, &palette);

    backEnd->typeKeys("abc");
    backEnd->queueCommand(HostCommand::SaveScreenshot);
    for (int poll = 0; poll < 4; ++poll) {
        const InputEvent event = session->pollInput();
        if (event.kind == InputKind::Key) {
            // Each key marks a pixel of its own band: only that band changes.
            const int band = event.text[0] - 'a' + 1;
            ScreenMemory& frame = frames[static_cast<std::size_t>(band)];
            frame = frames[static_cast<std::size_t>(band) - 1];
            frame[static_cast<std::size_t>(band) * kBandBytes] = static_cast<std::uint8_t>(event.text[0]);
            session->showFrame(frame, palette, {std::uint32_t{1} << band, false});
        }
    }
    EXPECT_EQ(backEnd->shownPixels, &frames[3]);
    const std::optional<test::PngFile> saved = test::readPngFile(scratch.file("foodweb-001.png"));
    std::filesystem::current_path(before);
    ASSERT_TRUE(saved) << backEnd->notices;
    EXPECT_TRUE(std::equal(frames[3].begin(), frames[3].end(), saved->pixels.begin(), saved->pixels.end()));
    EXPECT_EQ(saved->palette.at(1).red, 255);
    EXPECT_EQ(session->end(0), 0);
}

// A recording that runs into the end of the disk (here a file-size limit)
// is said in the title at once and stopped, not at the end of the run, and
// keeps what it recorded before, a whole GIF.
TEST_F(SessionAround, AnF9RecordingWhoseWriteFailsIsStoppedAndSaidAtOnce) {
    const test::ScratchDirectory scratch;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.file(""));
    start();
    ScreenMemory frame{};
    session->showFrame(frame, kBlackPalette, FrameChange{});
    polls(2);
    backEnd->queueCommand(HostCommand::ToggleGifRecording);
    polls(1);
    ASSERT_EQ(backEnd->notices.rfind("recording ", 0), 0u) << backEnd->notices;
    backEnd->notices.clear();
    std::this_thread::sleep_for(30ms);  // the blank first frame stands: it is written whole

    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const struct rlimit small = {4096, limit.rlim_max};
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::uint32_t noise = 1;
    for (int shown = 0; shown < 8 && backEnd->notices.empty(); ++shown) {
        for (std::uint8_t& pixel : frame) {
            noise = noise * 1103515245u + 12345u;
            pixel = static_cast<std::uint8_t>(noise >> 24);
        }
        session->showFrame(frame, kBlackPalette, FrameChange{});
        polls(3);  // the program stops at the frame: it is recorded
        std::this_thread::sleep_for(30ms);  // and stands long enough to be a frame of its own
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(backEnd->notices.rfind("F9 failed: ", 0), 0u) << backEnd->notices;
    EXPECT_EQ(backEnd->diagnostics.rfind("foodweb: F9: ", 0), 0u) << backEnd->diagnostics;
    EXPECT_NE(backEnd->notices.find("; what was written before it is kept"), std::string::npos) << backEnd->notices;
    // What was recorded before the failure is kept, a whole GIF.
    std::string error;
    const std::optional<std::string> kept = readTextFile(scratch.file("foodweb-001.gif"), error);
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(kept->substr(0, 6), "GIF89a");
    EXPECT_LE(kept->size(), 4096u);
    EXPECT_EQ(kept->back(), '\x3B') << "the trailer after the last whole frame";
    // After the header, its colour map and the looping extension: the
    // blank first frame.
    EXPECT_NE(kept->find('\x2C', 13 + 768 + 19), std::string::npos) << "no image in the recording kept";
    backEnd->notices.clear();
    backEnd->queueCommand(HostCommand::ToggleGifRecording);
    polls(1);
    EXPECT_EQ(backEnd->notices.rfind("recording ", 0), 0u) << "F9 starts a new recording: the failed one was stopped";
    EXPECT_EQ(session->end(0), 1);
    std::filesystem::current_path(before);
}

TEST(Session, WithoutAWindowTheMessageSaysToRunHeadless) {
    std::string error;
    const auto session = Session::start(HostOptions{}, error);
    if (session) {
        GTEST_SKIP() << "this machine opened a window";
    }
    EXPECT_EQ(error.rfind("foodweb: ", 0), 0u) << error;
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace foodweb
