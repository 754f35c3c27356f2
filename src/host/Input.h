// What a poll answers: a key, a break, or an event that ends or steers the
// run. Back ends hand these to the session (BackEnd.h); the session hands
// the program's share of them to the Console (Host.h).
#pragma once

#include <string>

namespace foodweb {

// What a host key asks of the session. These keys never reach the program.
enum class HostCommand {
    SaveScreenshot,      // F12: the last frame shown, under the next free numbered name
    ToggleAutoRun,       // F5: auto-run on or off
    ToggleGifRecording,  // F9: start or stop an animated GIF recording
    ToggleFullScreen,    // F11, Alt+Enter: full screen on or off
};

enum class InputKind {
    None,         // nothing typed
    Key,          // `text` holds the key: one character, or "\0" + scan code
    Break,        // Ctrl-Break
    EndOfInput,   // no key will ever come: the key script ran out, and the program sat idle
    Quit,         // the user closed the window
    HostCommand,  // a host key was pressed: `command` says which (back end to session only)
    Signal,       // a signal asks the process to end: `signal` says which (session to Console only)
    DisplayLost,  // the display went away (its server died, the window was destroyed)
};

struct InputEvent {
    InputKind kind = InputKind::None;
    std::string text;
    HostCommand command{};
    int signal = 0;  // for Signal: SIGINT, SIGTERM or SIGHUP
};

}  // namespace foodweb
