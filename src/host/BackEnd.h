// What the session (src/app/Session.h) asks of the machine the program runs
// on: present frames, hand over keys, wait, and say when the display is
// gone. README.md beside this file is the contract in full and the
// checklist for writing a back end; the session works out everything else
// (when the program has settled or sits idle, key scripts, auto-run,
// signals, exports, recordings) once, for every back end.
#pragma once

#include <string>
#include <string_view>

#include "host/Host.h"  // WaitKind
#include "host/Input.h"
#include "host/Screen.h"
#include "host/SeriesDisplay.h"

namespace foodweb {

// How long a poll with nothing queued may sleep on the back end's event
// queue: MayWait as long as the back end's idle wait lasts (the window's
// until its next event or something of its own is due, the page's until
// the next key, the terminal's a few milliseconds), Briefly at most a few
// milliseconds on every back end (the session has a time of its own to
// keep: auto-run's next "s"), NoWait not at all. In that order: a later one
// allows less.
enum class PollWait { MayWait, Briefly, NoWait };

// What the session knows of the program at one of its polls.
struct PollState {
    // The program has polled once without changing the screen since its
    // last change: its drawing is complete, and a pending frame may be
    // presented (never a half-drawn one).
    bool settled = false;
    // NoWait unless the program sits idle (two quiet polls) and nothing
    // else has a key for it.
    PollWait wait = PollWait::NoWait;
};

class BackEnd {
public:
    virtual ~BackEnd() = default;

    // Switches to the 320x200 screen (opens the window); false when there
    // is none to be had.
    virtual bool enterGraphicsMode() = 0;
    // Back to the text mode found at start (closes the window).
    virtual void leaveGraphicsMode() = 0;

    // A frame whose pixels or palette differ from the last one; `change`
    // says which bands. `pixels` and `palette` are the program's own copy
    // of the frame, whole (Host::showFrame): they stay as they are until
    // the next showFrame or endSession, so a frame presented at a later
    // poll is read from them, with no copy of the back end's own.
    virtual void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) = 0;

    // Text mode's text (standard output), and the lines that must survive
    // the display (standard error).
    virtual void writeText(std::string_view text) = 0;
    virtual void writeDiagnostic(std::string_view text) = 0;

    // Presents a pending frame if `state` says the program has settled (at
    // most once a display refresh; a frame the program keeps changing after
    // one refresh anyway), then returns the next event: a key or break
    // typed, a host key (HostCommand), Quit, DisplayLost, or EndOfInput
    // from a back end that has no keys of its own; None when nothing came
    // within the wait `state` allows.
    virtual InputEvent pollInput(const PollState& state) = 0;

    // Ends the wait of the poll in progress, or of the next one, at once:
    // the poll returns, and the program polls again. Called from a signal
    // handler, so a back end does only async-signal-safe things here. The
    // default does nothing, for back ends whose waits a signal cuts short
    // or that wait a few milliseconds at most.
    virtual void interruptWait() noexcept {}

    // Drops the keys typed and not handed over yet.
    virtual void discardTypedAhead() = 0;

    // About half a second before the failure end's key wait, the display
    // still answering; the program counts as settled through it.
    virtual void pauseBeforeFailureWait() = 0;

    // What the program's polls wait for from now on, whenever that
    // changes: a hint that changes no poll's answer. The page shows the
    // key pad's keys for it; other back ends ignore it.
    virtual void noteWait(WaitKind /*kind*/) {}

    // Full screen on if it was off, off if it was on; returns whether it is
    // on now. Returns at once, with or without a window manager.
    virtual bool toggleFullScreen() { return false; }

    // Hands the user a file the run has finished writing (a GIF recording,
    // the CSV series at the end). A back end whose files the user cannot
    // reach (the page's live in memory) offers it as a download; the others
    // ignore it, the file being where the user asked for it.
    virtual void offerFile(const std::string& /*path*/) {}

    // Where the --csv series' rows go as numbers, for a back end that
    // shows them itself (the page's panel); null for the others (the
    // default), which then cost the series nothing.
    virtual SeriesDisplay* seriesDisplay() { return nullptr; }

    // Tells the user, for a few seconds, what a host key did ("saved
    // foodweb-003.png"): in the window title, on the page, or nowhere.
    virtual void showNotice(std::string_view notice) = 0;

    // Called once when the program ends, after its last frame and the
    // offers of its last files: release the display.
    virtual void endSession(int exitStatus) = 0;
};

}  // namespace foodweb
