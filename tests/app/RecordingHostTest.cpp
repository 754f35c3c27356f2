#include "app/RecordingHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/MakeHost.h"
#include "support/ScratchDirectory.h"
#include "app/TextFile.h"

namespace foodweb {
namespace {

// A small program in the Console's manner: before each poll it shows its
// frame if that changed, and each key it reads leaves a mark in the next
// pixel. '!' stands for the failure end: a mark, then the typed-ahead keys
// are dropped before the next key is read. It runs until the input ends,
// then returns the last frame it showed.
ScreenMemory runMarkingProgram(Host& host) {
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
        const InputEvent event = host.pollInput(PollWait::MayWait);
        if (event.kind == InputKind::EndOfInput) {
            break;
        }
        if (event.kind == InputKind::Break) {
            screen[nextMark++] = 1;
        } else if (event.kind == InputKind::Key) {
            screen[nextMark++] = static_cast<std::uint8_t>(event.text.back());
            if (event.text == "!") {
                host.showFrame(screen, palette, FrameChange{});
                shown = screen;
                host.discardTypedAhead();
            }
        }
    }
    host.endSession(3);
    return shown;
}

HostOptions headlessOptions(const std::string& source) {
    HostOptions options;
    options.headless = true;
    std::string error;
    options.keys = parseKeyScript(source, error).value();
    return options;
}

struct RecordedRun {
    ScreenMemory finalFrame;
    std::string recording;
};

RecordedRun runRecorded(const std::string& script, const std::string& recordingPath) {
    std::string error;
    RecordingHost host(makeHost(headlessOptions(script), error), recordingPath);
    RecordedRun run;
    run.finalFrame = runMarkingProgram(host);
    run.recording = readTextFile(recordingPath, error).value_or("unreadable: " + error);
    return run;
}

// The keys typed ahead of the failure end ("xyz") never reach the program,
// so they are not recorded; the key after it gets a {wait} so a replay's
// discard drops nothing the program read.
TEST(RecordingHost, RecordsTheKeysReadWithWaitsWhereTheProgramSatIdle) {
    const test::ScratchDirectory scratch;
    const RecordedRun run =
        runRecorded("ab{wait}c!xyz{wait}de{Up}{Ctrl-Break}{Enter}{{f{wait}{wait}", scratch.file("keys.txt"));
    EXPECT_EQ(run.recording, "ab{wait}c!{wait}de{Up}{Ctrl-Break}{Enter}\n{{f\n");
}

TEST(RecordingHost, ReplayingTheRecordingGivesTheSameFinalFrameAndRecording) {
    const test::ScratchDirectory scratch;
    const RecordedRun original = runRecorded("ab{wait}c!xyz{wait}de!{Up}{wait}{Ctrl-Break}{Enter}f!g{wait}h",
                                             scratch.file("original.txt"));
    const RecordedRun replay = runRecorded(original.recording, scratch.file("replay.txt"));
    EXPECT_EQ(replay.recording, original.recording);
    EXPECT_TRUE(replay.finalFrame == original.finalFrame);
    EXPECT_EQ(original.finalFrame[0], 'a');
}

// Waits between one key read again and again do not matter: the run is
// written as a repeat where that is shorter, and replays to the same frame.
TEST(RecordingHost, ARunOfOneKeyIsWrittenAsARepeatWhereThatIsShorter) {
    const test::ScratchDirectory scratch;
    const RecordedRun original = runRecorded(
        "a{wait}s{wait}s{wait}s{wait}sbbb{Enter}{Enter}{wait}{Enter}!!!{wait}!{wait}!{wait}!", scratch.file("a.txt"));
    // The last three "!" each follow a discard, which ends a run.
    EXPECT_EQ(original.recording, "a{wait}{repeat 4 s}bbb{repeat 3 Enter}\n!{wait}!{wait}!{wait}!\n");
    const RecordedRun replay = runRecorded(original.recording, scratch.file("b.txt"));
    EXPECT_TRUE(replay.finalFrame == original.finalFrame);
}

TEST(RecordingHost, ARecordingThatCannotBeWrittenIsReported) {
    const test::ScratchDirectory scratch;
    const std::string path = scratch.file("no-such-folder/keys.txt");
    ::testing::internal::CaptureStderr();
    runRecorded("a", path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "foodweb: --record-keys: " + path + ": No such file or directory\n");
}

}  // namespace
}  // namespace foodweb
