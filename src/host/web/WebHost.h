// The web back end: the program on a page, built with Emscripten. The only
// code that uses Emscripten's APIs; the page itself (page.js, page.html)
// owns the canvas, the keyboard and the buttons.
//
// Supports:
//  - 320x200 frames drawn through the palette onto the page's frame canvas,
//    which the page shows at 4:3 with sharp scaling. Only the bands that
//    changed are converted and uploaded.
//  - Keys from the page's keyboard events, spelled as the window spells
//    them (Keys.h): characters; Enter, Backspace, Esc, Tab; arrows, F1-F11,
//    Home, End, PgUp, PgDn, Ins, Del as "\0" + scan code; Ctrl+C as
//    "\x03"; Ctrl+Pause as a Break. The page keeps its own keys (F12 saves
//    a PNG of the canvas, Alt+Enter toggles full screen) and never passes
//    them on; F8 and F9 (and their buttons) come to the session as the
//    host commands ToggleAutoRun and ToggleGifRecording, F5 being the
//    browser's.
//  - Files the run finishes (offerFile: a GIF recording, the CSV series)
//    are handed to the page as downloads.
//  - A frame is presented once the session says the program has settled,
//    at most once per display refresh, and after one refresh anyway while
//    the program keeps changing it.
//  - The wait for a key: a poll the session lets wait (the program idle)
//    suspends the program (Asyncify) on a promise that the page's next key
//    event resolves. No timer runs meanwhile. A brief wait (auto-run's)
//    also ends after 10 ms. Keys already typed are taken without a wait,
//    and a poll with none typed makes no call to the page (it keeps their
//    count in the host's memory). A program busy without waiting yields to
//    the page after each refresh interval of work, so that its frames show
//    and the page stays responsive.
//  - Text mode (before and after the graphics screen): text and
//    diagnostics to the page's text area; keys from the same keyboard.
//  - What the page shows beside the frame: the facts it shares with the
//    program (the frame's size, the answer for each key name, the host
//    commands) handed over at start; what the polls wait for (noteWait,
//    and the failure end's wait); the palette whenever it changes; the
//    text grid as the caller's ScreenReader reads it, whenever the program
//    goes to sleep for a key on a changed screen; the graph's series
//    colours (describeGraphSeries, from the program's side of the build).
//  - The program's writes into the page's devices come over in one piece
//    before each wait, yield or pause and at the end (HandOver), not one
//    call out of the program a row or a key; the series' rows are kept
//    here as numbers for the page's panel (seriesDisplay, PageSeries.h),
//    which reads them out of the program's memory (foodwebSeriesShown).
//  - Notices on the page for a few seconds; the end of the session with
//    its exit status and a "play again" button.
//  - No mouse, sound, or files of its own (a tap on the frame is the
//    page typing a blank): the page's PNG comes from the
//    canvas, and the screenshot and dump options of the app layer write
//    only into the program's in-memory file system.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "host/BackEnd.h"

namespace foodweb {

// Tells the page the palette indexes the graph draws its series in: the
// sunlight, then species 0, 1, ...
void describeGraphSeries(std::span<const std::uint8_t> paletteIndexes);

class WebHost final : public BackEnd {
public:
    // The 40x25 text grid of a frame, a line of 40 characters each.
    using ScreenReader = std::string (*)(const ScreenMemory&);

    // Whatever the program's side holds for the page (writes into the
    // page's devices), handed over each time before the page runs: the
    // page's code runs only while the program waits, yields or has ended.
    using HandOver = void (*)();

    WebHost(ScreenReader readScreen, HandOver handOver);

    bool enterGraphicsMode() override;
    void leaveGraphicsMode() override;
    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override;
    void writeText(std::string_view text) override;
    void writeDiagnostic(std::string_view text) override;
    InputEvent pollInput(const PollState& state) override;
    void noteWait(WaitKind kind) override;
    void discardTypedAhead() override;
    void pauseBeforeFailureWait() override;
    void offerFile(const std::string& path) override;
    SeriesDisplay* seriesDisplay() override;
    void showNotice(std::string_view notice) override;
    void endSession(int exitStatus) override;

private:
    double clockOfPoll();
    double readClock();
    void presentIfDue(double now, bool settled);
    void present(double now);
    void yieldIfBusyTooLong(double now);
    void letPageRun() { handOver_(); }
    // Hands the page the text grid of the frame, when it changed since the
    // page last had it.
    void passScreenText();

    const ScreenReader readScreen_;
    const HandOver handOver_;
    const double refreshInterval_;  // milliseconds, the page's display
    // The page's count of keys typed and not yet taken, which the page keeps
    // up to date here: a poll with no key waiting makes no call to the page.
    std::int32_t keysTyped_ = 0;
    bool graphicsMode_ = false;
    // The last frame handed over (the program's copy, which holds until
    // the next: BackEnd.h), and which of its bands (all of them when the
    // palette changed) the canvas has yet to show.
    const ScreenMemory* shownPixels_ = nullptr;
    const Palette* shownPalette_ = nullptr;
    std::uint32_t pendingBands_ = 0;
    bool paletteChanged_ = false;
    bool textUnread_ = false;  // the page's text grid is older than the frame
    // The frame as the canvas takes it: one RGBA word per pixel.
    std::array<std::uint32_t, kScreenBytes> rgba_{};
    std::array<std::uint32_t, 256> colours_{};
    double clock_ = 0;  // milliseconds, the page clock as last read
    int pollsSinceClockRead_ = 0;
    double pendingSince_ = 0;         // milliseconds, page clock
    double lastPresent_ = -1e9;
    double lastYield_ = 0;
};

}  // namespace foodweb
