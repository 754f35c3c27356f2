// The narrow interface between the Console and the machine it runs on.
//
// The Console shows 320x200 frames of palette indexes, asks for keys and
// writes the text that the program prints before it switches to (and after
// it leaves) the graphics screen. It is this interface's only caller; in
// every run the app layer's Session implements it, in front of a back end
// (BackEnd.h), and tests put fakes in its place.
#pragma once

#include <string_view>

#include "host/Input.h"
#include "host/Screen.h"

namespace foodweb {

// What the program's polls are waiting for, so that the session can act on
// the kind of wait without knowing the program: auto-run types its "s"
// only at the simulation screen's command poll.
enum class WaitKind {
    Other,        // a title screen, the rate editor, the failure end, ...
    CommandPoll,  // the simulation screen's poll for its next command key
    LineInput,    // a typed line: the menu, the rate editor's prompts
};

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
    // poll; `change` says which bands differ. `pixels` and `palette` are
    // the Console's own copy of the frame: they stay as they are until the
    // next showFrame, and after the last one for as long as the Console
    // lives, so whoever presents or saves the frame later reads it there.
    virtual void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) = 0;

    // Writes text printed in text mode; '\n' ends a line, '\b' steps back.
    virtual void writeText(std::string_view text) = 0;

    // Writes a line that must survive the display (standard error): failure
    // reports, refused pictures, the host's own complaints.
    virtual void writeDiagnostic(std::string_view text) = 0;

    // Returns the next input event: a key, a break, or an end (EndOfInput,
    // Quit, Signal, DisplayLost). A program that sits idle may be kept
    // waiting a few milliseconds for it; one that is drawing never is.
    virtual InputEvent pollInput() = 0;

    // The kind of wait the program's polls from now on belong to, until the
    // next call; called only when it changes, before the poll it applies
    // to. A hint: it never changes what a poll must return.
    virtual void noteWait(WaitKind) {}

    // Drops the keys typed ahead that the program has not read yet.
    virtual void discardTypedAhead() = 0;

    // The short pause before the failure end's key wait.
    virtual void pauseBeforeFailureWait() = 0;
};

}  // namespace foodweb
