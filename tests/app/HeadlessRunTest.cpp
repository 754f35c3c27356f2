// A headless run as the session makes it: the headless back end, the key
// script typed ahead of it and the exports.
#include "app/Session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/CellDrawing.h"
#include "support/PngFile.h"
#include "support/ScratchDirectory.h"
#include "app/TextFile.h"

namespace foodweb {
namespace {

using ::testing::HasSubstr;

// A script that does not parse fails the test here, but the caller still gets options, with an
// empty script in place of the keys. EXPECT rather than ASSERT, because a fatal assertion cannot
// be used in a function that returns a value.
HostOptions optionsWithScript(const std::string& source) {
    HostOptions options;
    options.headless = true;
    std::string error;
    auto script = parseKeyScript(source, error);
    EXPECT_TRUE(script) << error;
    options.keys = script.value_or(KeyScript{});
    return options;
}

// Takes the options by value: a test that needs their paths afterwards passes a copy and keeps its
// own.
std::unique_ptr<Session> headlessSession(HostOptions options) {
    std::string error;
    std::unique_ptr<Session> session = Session::start(std::move(options), error);
    EXPECT_TRUE(session) << error;
    return session;
}

std::string describe(const InputEvent& event) {
    switch (event.kind) {
    case InputKind::None: return "-";
    // A first byte of zero marks a key without a character, told apart by its second byte: {Up}
    // becomes "scan72". Such a text would read as empty if it were printed as it is.
    case InputKind::Key: return event.text[0] == '\0' ? "scan" + std::to_string(int(event.text[1])) : event.text.str();
    case InputKind::Break: return "BREAK";
    case InputKind::EndOfInput: return "END";
    case InputKind::Quit: return "QUIT";
    case InputKind::HostCommand: return "HOST";
    case InputKind::Signal: return "SIGNAL";
    case InputKind::DisplayLost: return "LOST";
    }
    // The switch has no default, so a compiler can warn of a kind without a case; a value outside
    // the cases ends up here.
    return "?";
}

// Drives a host through the program's side of the interface: 'F' shows a
// frame that differs from the last, 'T' writes text, 'D' drops typed-ahead
// keys, 'P' polls. Returns what the polls answered, blank-separated.
std::string runTrace(Session& host, std::string_view actions) {
    ScreenMemory frame{};
    const Palette palette{};
    std::string answers;
    for (char action : actions) {
        switch (action) {
        case 'F':
            ++frame[0];
            host.showFrame(frame, palette, FrameChange{});
            break;
        case 'T':
            host.writeText("");
            break;
        case 'D':
            host.discardTypedAhead();
            break;
        case 'P':
            answers += (answers.empty() ? "" : " ") + describe(host.pollInput());
            break;
        default:
            ADD_FAILURE() << "unknown action " << action;
        }
    }
    return answers;
}

// One run: `script` is in key script syntax, `actions` has one letter for each step of runTrace,
// and `answers` needs one word for each 'P', so "FPFP" on "ab" gives "a b".
struct TraceCase {
    const char* script;
    const char* actions;
    const char* answers;
};

// Each case has a session of its own, so neither keys left over nor the idle state reach the next
// one. A mismatch does not stop the cases after it.
void runTraceCases(std::initializer_list<TraceCase> cases) {
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(std::string("script ") + c.script + ", actions " + c.actions);
        const std::unique_ptr<Session> host = headlessSession(optionsWithScript(c.script));
        EXPECT_EQ(runTrace(*host, c.actions), c.answers);
    }
}

// Without a {wait}, a new frame before each poll holds no key back. Ctrl-Break comes as a kind of
// its own, while Ctrl-C is a key whose text is the byte 3.
TEST(HeadlessRun, KeysComeOnePerPollWithoutWaiting) {
    runTraceCases({
        {"ab", "FPFP", "a b"},
        {"x{Up}{Ctrl-Break}{Ctrl-C}", "PPPP", "x scan72 BREAK \x03"},
    });
}

// A wait is over at a poll that follows another poll with no change between them, so the first
// poll of a run cannot end one. In "FPFPP" the second frame makes the second poll start the count
// again, and the third gives x. Two waits side by side end at the same poll.
TEST(HeadlessRun, WaitHoldsUntilTwoPollsInARowSeeNoScreenChange) {
    runTraceCases({
        {"{wait}x", "FPP", "- x"},
        {"{wait}x", "FPFPP", "- - x"},
        {"{wait}x", "FPTPP", "- - x"},  // text in text mode is a change too
        {"x{wait}y", "FPFPFPP", "x - - y"},
        {"{wait}{wait}x", "FPP", "- x"},
        {"{wait}", "PP", "- END"},
        // A key counts as a change: what it draws may come a pass later.
        {"{wait}a{wait}b", "PPPPP", "- a - b -"},
    });
}

// The end of input does not count as a change, so a further quiet poll gives END again. A new
// frame does: in "FPFPPFPP" the poll after the last F answers "-" once more before END returns.
TEST(HeadlessRun, TheEndOfTheScriptWaitsForIdleThenStaysEndOfInput) {
    runTraceCases({
        {"", "PP", "- END"},
        {"a", "FPFPPP", "a - END END"},
        {"a", "FPFPPFPP", "a - END - END"},
        {"{wait}a", "PPPPP", "- a - END END"},  // a key taken while idle, nothing drawn
    });
}

// In the first case the first poll takes a, D drops b and c, and the wait stays: the poll after
// the frame is held and the next gives d. Where a wait comes first, D finds nothing to drop.
TEST(HeadlessRun, DiscardingTypedAheadDropsKeysUpToTheNextWaitOrShot) {
    runTraceCases({
        {"abc{wait}d", "PDFPP", "a - d"},
        {"a{Ctrl-Break}b{wait}c", "PDFPP", "a - c"},  // breaks go with the keys
        {"ab", "PDFPP", "a - END"},
        {"a{wait}b", "DFPP", "- b"},
        {"{wait}ab", "DFPPP", "- a b"},               // nothing typed ahead of the wait
    });
}

TEST(HeadlessRun, ShotWaitsForIdleThenWritesTheLastFrameShown) {
    const test::ScratchDirectory scratch;
    const std::string path = scratch.file("frame.png");
    const std::unique_ptr<Session> hostPointer = headlessSession(optionsWithScript("{shot " + path + "}x"));
    Session& host = *hostPointer;
    ScreenMemory frame{};
    // Row 1, column 1 at 320 pixels a row; the pixel to its left stays 0, so an image shifted by
    // one would show.
    frame[321] = 200;
    Palette palette{};
    palette[200] = {63, 32, 1};
    EXPECT_TRUE(host.enterGraphicsMode());
    host.showFrame(frame, palette, FrameChange{});

    // This poll comes right after the frame, so the shot is still held and no file may exist. The
    // next poll is idle: it writes the file and hands out x in the same call.
    EXPECT_EQ(host.pollInput().kind, InputKind::None);
    EXPECT_FALSE(std::filesystem::exists(path));
    const InputEvent next = host.pollInput();
    EXPECT_EQ(describe(next), "x");

    const auto png = test::readPngFile(path);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixels[321], 200);
    EXPECT_EQ(png->pixels[320], 0);
    ASSERT_EQ(png->palette.size(), 256u);
    // Palette levels go from 6 bits to 8 as v << 2 | v >> 4: 63 gives 255, 32 gives 128 + 2 = 130,
    // and 1 gives 4.
    EXPECT_EQ(png->palette[200].red, 255);
    EXPECT_EQ(png->palette[200].green, 130);
    EXPECT_EQ(png->palette[200].blue, 4);
}

TEST(HeadlessRun, AShotBeforeAnyFrameWritesNothingAndSaysSo) {
    const test::ScratchDirectory scratch;
    const std::string path = scratch.file("frame.png");
    const std::unique_ptr<Session> hostPointer = headlessSession(optionsWithScript("{shot " + path + "}"));
    Session& host = *hostPointer;
    ::testing::internal::CaptureStderr();
    // The first poll holds the shot, the second finds the run idle and tries it, so the message
    // comes within these two polls and the capture has to be on before them.
    runTrace(host, "PP");
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_THAT(diagnostics, HasSubstr("no graphics frame was shown"));
}

TEST(HeadlessRun, TextGoesToStandardOutputAndDiagnosticsToStandardError) {
    const std::unique_ptr<Session> hostPointer = headlessSession(optionsWithScript(""));
    Session& host = *hostPointer;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    host.writeText("Hello\n");
    host.writeDiagnostic("Overflow\n");
    // Each stream is compared whole, so text that also went to the other one, or a prefix added to
    // the diagnostic, would fail.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Overflow\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Hello\n");
}

TEST(HeadlessRun, EndingTheSessionWritesTheScreenshotAndTextDumpOfTheLastFrame) {
    const test::ScratchDirectory scratch;
    HostOptions options = optionsWithScript("");
    options.screenshotPath = scratch.file("end.png");
    options.textDumpPath = scratch.file("end.txt");
    const std::unique_ptr<Session> hostPointer = headlessSession(options);
    Session& host = *hostPointer;
    // Each frame stays as it is until the next (Host::showFrame).
    ScreenMemory first{};
    ScreenMemory last{};
    const Palette palette{};
    // Longer than the "old" painted in the same place on the last frame: if anything of this frame
    // reached the dump, "st" would follow "old".
    test::paintText(first, 1, 1, "first");
    host.showFrame(first, palette, FrameChange{});
    test::paintText(last, 1, 1, "old");
    test::paintText(last, 2, 39, "Hi");
    host.showFrame(last, palette, FrameChange{});
    host.end(3);

    std::string error;
    const auto dump = readTextFile(options.textDumpPath, error);
    ASSERT_TRUE(dump) << error;
    // 25 rows of 40 characters, each with its newline; blanks at the end of a row are kept.
    EXPECT_EQ(dump->size(), 25u * 41u);
    // paintText counts rows and columns from 1, so column 39 leaves 38 blanks before "Hi", which
    // fills the row to its 40th character.
    EXPECT_EQ(dump->substr(0, 82), "old" + std::string(37, ' ') + "\n" + std::string(38, ' ') + "Hi\n");
    EXPECT_EQ(dump->substr(82, 41), std::string(40, ' ') + "\n");
    const auto png = test::readPngFile(options.screenshotPath);
    ASSERT_TRUE(png);
    // Text row 2 starts at pixel row 8 and column 39 at pixel 38 * 8 = 304; the pixel tested is
    // the second of that cell's top line.
    EXPECT_EQ(png->pixels[static_cast<std::size_t>(8 * kScreenWidth + 38 * 8 + 1)], 15);  // top of the H
}

// Without a graphics frame there is nothing to dump or to save: both
// refuse alike, and the run's status then tells of it.
TEST(HeadlessRun, EndingWithoutAnyFrameWritesNeitherTheDumpNorTheScreenshot) {
    const test::ScratchDirectory scratch;
    HostOptions options = optionsWithScript("");
    options.screenshotPath = scratch.file("end.png");
    options.textDumpPath = scratch.file("end.txt");
    std::string error;
    // Started here rather than through headlessSession, so that a failed start stops the test
    // before the session is used.
    const std::unique_ptr<Session> session = Session::start(options, error);
    ASSERT_TRUE(session) << error;
    ::testing::internal::CaptureStderr();
    const int exitStatus = session->end(0);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(std::filesystem::exists(options.textDumpPath));
    EXPECT_FALSE(std::filesystem::exists(options.screenshotPath));
    // Compared whole, which also fixes the order: the screenshot is reported before the text dump,
    // each under its own option's name.
    EXPECT_EQ(diagnostics, "foodweb: --screenshot: no graphics frame was shown, so " + options.screenshotPath +
                               " was not written\nfoodweb: --text-dump: no graphics frame was shown, so " +
                               options.textDumpPath + " was not written\n");
    // The program ended with 0; the exports that could not be written turn that into 1.
    EXPECT_EQ(exitStatus, 1);
}

}  // namespace
}  // namespace foodweb
