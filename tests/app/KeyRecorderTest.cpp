// --record-keys through a headless session.
#include "app/KeyRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/OutputFile.h"
#include "app/Session.h"
#include "support/FakeBackEnd.h"
#include "support/ScratchDirectory.h"
#include "app/TextFile.h"

namespace foodweb {
namespace {

// A frame's palette, which stays as it is until the next frame (Host.h).
const Palette kBlackPalette{};

// A small program in the Console's manner: before each poll it shows its
// frame if that changed, and each key it reads leaves a mark in the next
// pixel. '!' stands for the failure end: a mark, then the typed-ahead keys
// are dropped before the next key is read. It runs until the input ends,
// then returns the last frame it showed.
ScreenMemory runMarkingProgram(Session& host) {
    ScreenMemory screen{};
    const Palette palette{};
    ScreenMemory shown{};
    bool anyShown = false;
    std::size_t nextMark = 0;
    host.enterGraphicsMode();
    for (;;) {
        if (!anyShown || screen != shown) {
            host.showFrame(screen, palette, FrameChange{});
            shown = screen;
            anyShown = true;
        }
        const InputEvent event = host.pollInput();
        if (event.kind == InputKind::EndOfInput) {
            break;
        }
        if (event.kind == InputKind::Break) {
            screen[nextMark++] = 1;
        } else if (event.kind == InputKind::Key) {
            screen[nextMark++] = static_cast<std::uint8_t>(event.text[event.text.size() - 1]);
            if (event.text == "!") {
                host.showFrame(screen, palette, FrameChange{});
                shown = screen;
                host.discardTypedAhead();
            }
        }
    }
    host.end(3);
    return shown;
}

HostOptions headlessOptions(const std::string& source, const std::string& recordingPath) {
    HostOptions options;
    options.headless = true;
    std::string error;
    options.keys = parseKeyScript(source, error).value();
    options.recordKeysPath = recordingPath;
    return options;
}

struct RecordedRun {
    ScreenMemory finalFrame;
    std::string recording;
};

RecordedRun runRecorded(const std::string& script, const std::string& recordingPath) {
    std::string error;
    const std::unique_ptr<Session> session = Session::start(headlessOptions(script, recordingPath), error);
    EXPECT_TRUE(session) << error;
    RecordedRun run;
    run.finalFrame = runMarkingProgram(*session);
    run.recording = readTextFile(recordingPath, error).value_or("unreadable: " + error);
    return run;
}

// The keys typed ahead of the failure end ("xyz") never reach the program,
// so they are not recorded; the key after it gets a {wait} so a replay's
// discard drops nothing the program read.
TEST(KeyRecording, RecordsTheKeysReadWithWaitsWhereTheProgramSatIdle) {
    const test::ScratchDirectory scratch;
    const RecordedRun run =
        runRecorded("ab{wait}c!xyz{wait}de{Up}{Ctrl-Break}{Enter}{{f{wait}{wait}", scratch.file("keys.txt"));
    EXPECT_EQ(run.recording, "ab{wait}c!{wait}de{Up}{Ctrl-Break}{Enter}\n{{f\n");
}

TEST(KeyRecording, ReplayingTheRecordingGivesTheSameFinalFrameAndRecording) {
    const test::ScratchDirectory scratch;
    const RecordedRun original = runRecorded("ab{wait}c!xyz{wait}de!{Up}{wait}{Ctrl-Break}{Enter}f!g{wait}h",
                                             scratch.file("original.txt"));
    const RecordedRun replay = runRecorded(original.recording, scratch.file("replay.txt"));
    EXPECT_EQ(replay.recording, original.recording);
    EXPECT_TRUE(replay.finalFrame == original.finalFrame);
    EXPECT_EQ(original.finalFrame[0], 'a');
}

// In a window the next key may come before the program sits idle again
// after a discard: only the discard gives it its {wait}, without which a
// replay would drop it with the keys typed ahead.
TEST(KeyRecording, AKeyTypedRightAfterADiscardGetsAWaitSoThatTheReplayKeepsIt) {
    const test::ScratchDirectory scratch;
    auto keyboard = std::make_unique<testing::FakeBackEnd>();
    testing::FakeBackEnd& typed = *keyboard;
    HostOptions options;
    options.recordKeysPath = scratch.file("keys.txt");
    std::string error;
    const std::unique_ptr<Session> session = Session::start(std::move(keyboard), options, error);
    ASSERT_TRUE(session) << error;
    ScreenMemory screen{};
    session->enterGraphicsMode();
    session->showFrame(screen, kBlackPalette, FrameChange{});
    typed.typeKeys("a!x");
    EXPECT_EQ(session->pollInput().text, "a");
    EXPECT_EQ(session->pollInput().text, "!");
    screen[0] = 1;  // the failure end's message, then the keys typed ahead ("x") go
    session->showFrame(screen, kBlackPalette, FrameChange{});
    session->discardTypedAhead();
    typed.typeKeys("b");
    EXPECT_EQ(session->pollInput().text, "b") << "one poll after the frame: not idle";
    session->end(3);
    const std::string recording = readTextFile(options.recordKeysPath, error).value_or(error);
    EXPECT_EQ(recording, "a!{wait}b\n");

    const RecordedRun replay = runRecorded(recording, scratch.file("replay.txt"));
    EXPECT_EQ(std::string(replay.finalFrame.begin(), replay.finalFrame.begin() + 4), std::string("a!b\0", 4));
}

// The recording is written as the keys come: a run killed outright leaves
// them in the temporary file beside the target, which stays as it was
// until the session ends.
TEST(KeyRecording, KeysReachTheFileAsTheyArriveAndTheTargetOnlyAtTheEnd) {
    const test::ScratchDirectory scratch;
    const std::string path = scratch.file("keys.txt");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "before", error)) << error;
    const std::unique_ptr<Session> session = Session::start(headlessOptions("ab{wait}", path), error);
    ASSERT_TRUE(session) << error;
    session->enterGraphicsMode();
    session->pollInput();
    session->pollInput();

    std::string partial;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.file(""))) {
        if (entry.path().extension() == ".part") {
            partial = readTextFile(entry.path().string(), error).value_or("");
        }
    }
    EXPECT_EQ(partial, "ab");  // typed one poll apart: the program was not idle in between
    EXPECT_EQ(readTextFile(path, error), "before");
    EXPECT_EQ(session->end(3), 3) << "no output failed";
    EXPECT_EQ(readTextFile(path, error), "ab\n");
}

TEST(KeyRecording, ARecordingThatCannotStartIsRefusedBeforeTheRun) {
    const test::ScratchDirectory scratch;
    const HostOptions options = headlessOptions("a", scratch.file("no-such-folder/keys.txt"));
    std::string error;
    EXPECT_FALSE(Session::start(options, error));
    EXPECT_EQ(error, "foodweb: --record-keys: " + options.recordKeysPath + ": No such file or directory");
}

}  // namespace
}  // namespace foodweb
