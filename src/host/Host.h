// The narrow interface between the Console and the machine it runs on.
//
// A back end shows 320x200 frames of palette indexes, delivers key presses
// and writes the text that the program prints before it switches to (and
// after it leaves) the graphics screen. The Console is its only caller;
// decorators in the app layer (key scripts, key recording, exports) wrap a
// back end behind this same interface. README.md beside this file is the
// contract in full and the checklist for writing a back end.
#pragma once

#include <string>
#include <string_view>

#include "host/Screen.h"

namespace foodweb {

// What a host key asks of the layers around the back end. These keys never
// reach the program.
enum class HostCommand {
    SaveScreenshot,      // F12: the last frame shown, under the next free numbered name
    ToggleAutoRun,       // F5: auto-run on or off
    ToggleGifRecording,  // F9: start or stop an animated GIF recording
};

// What the program's polls are waiting for, so that the layers around a
// back end can act on the kind of wait without knowing the program:
// auto-run types its "s" only at the simulation screen's command poll.
enum class WaitKind {
    Other,        // a title screen, the rate editor, the failure end, ...
    CommandPoll,  // the simulation screen's poll for its next command key
    LineInput,    // a typed line: the menu, the rate editor's prompts
};

enum class InputKind {
    None,         // nothing typed
    Key,          // `text` holds the key: one character, or "\0" + scan code
    Break,        // Ctrl-Break
    EndOfInput,   // a key script ran out and the program sat idle
    Quit,         // the user closed the window
    HostCommand,  // a host key was pressed: `command` says which
    Signal,       // a signal asks the process to end: `signal` says which
    DisplayLost,  // the display went away (its server died, the window was destroyed)
};

struct InputEvent {
    InputKind kind = InputKind::None;
    std::string text;
    HostCommand command{};
    int signal = 0;  // for Signal: SIGINT, SIGTERM or SIGHUP
};

// Whether a poll with nothing queued may sleep on the back end's event
// queue. A decorator that has an answer of its own at hand asks its back
// end not to wait; one with a time of its own to keep (auto-run's next
// "s") asks for a wait that ends after a few milliseconds on every back
// end. MayWait lasts until the back end's next event or its own next
// deadline (the page's and the window's), or a few milliseconds (the
// terminal's).
enum class PollWait { MayWait, Briefly, NoWait };

class Host {
public:
    virtual ~Host() = default;

    // Switches the display to the 320x200 256-colour screen. Returns false
    // when the host has no such screen. Called only from text mode.
    virtual bool enterGraphicsMode() = 0;

    // Gives the display back in the text mode found at start. Called only
    // from graphics mode.
    virtual void leaveGraphicsMode() = 0;

    // Hands over a frame. Called in graphics mode, only when the pixels or
    // the palette differ from the last frame handed over, right before a
    // poll; `change` says which bands differ. The back end shows it once
    // the program has settled (see IdleWatch.h).
    virtual void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) = 0;

    // Writes text printed in text mode; '\n' ends a line, '\b' steps back.
    virtual void writeText(std::string_view text) = 0;

    // Writes a line that must survive the display (standard error): failure
    // reports, refused pictures, the host's own complaints.
    virtual void writeDiagnostic(std::string_view text) = 0;

    // Returns the next input event. With nothing queued, a back end may
    // block first, as long as `wait` says, but only when the program sits
    // idle.
    virtual InputEvent pollInput(PollWait wait) = 0;

    // The kind of wait the program's polls from now on belong to, until the
    // next call; called only when it changes, before the poll it applies
    // to. A hint: a back end may ignore it (the default does).
    virtual void noteWait(WaitKind) {}

    // Ends the wait of the poll in progress, or of the next one, at once:
    // the poll returns, and the program polls again. Called from a signal
    // handler, so a back end does only async-signal-safe things here. The
    // default does nothing, for back ends whose waits a signal cuts short
    // or that wait a few milliseconds at most.
    virtual void interruptWait() noexcept {}

    // Drops the keys typed ahead that the program has not read yet.
    virtual void discardTypedAhead() = 0;

    // The short pause before the failure end's key wait.
    virtual void pauseBeforeFailureWait() = 0;

    // Hands the user a file the run has finished writing (a GIF recording,
    // the CSV series at the end). A back end whose files the user cannot
    // reach (the page's live in memory) offers it as a download; the others
    // ignore it (the default), the file being where the user asked for it.
    virtual void offerFile(const std::string& /*path*/) {}

    // Tells the user, for a few seconds, what a host key did ("saved
    // foodweb-003.png"): in the window title, on the page, or nowhere.
    virtual void showNotice(std::string_view notice) = 0;

    // Called once when the program ends, with its exit status: the host
    // writes what it was asked to write and releases the display.
    virtual void endSession(int exitStatus) = 0;
};

}  // namespace foodweb
