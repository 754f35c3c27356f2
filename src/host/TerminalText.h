// The text terminal: where the program's text goes before it switches to
// the graphics screen (and after it leaves it), and where keys come from in
// that mode when a window back end is used. Text goes to standard output;
// keys are read from standard input without waiting (raw mode on a tty).
// The end of standard input is reported as InputKind::EndOfInput.
#pragma once

#include <memory>
#include <string_view>

#include "host/BackEnd.h"

namespace foodweb {

// Writes to standard output at once (flushed). The program ignores SIGPIPE,
// so a reader that went away (`foodweb ... | head -1`) shows up here as a
// failed write: the first failure says so on standard error, once
// ("foodweb: standard output was closed"), and what would follow there is
// dropped. The run goes on; its files are written as ever.
void writeStandardOutput(std::string_view text);

class TerminalText {
public:
    TerminalText();
    ~TerminalText();
    TerminalText(const TerminalText&) = delete;
    TerminalText& operator=(const TerminalText&) = delete;

    // Text to standard output (writeStandardOutput), diagnostics to
    // standard error, both at once.
    void write(std::string_view text);
    void writeDiagnostic(std::string_view text);

    // The next key from standard input; when none is waiting and `wait`
    // allows it, waits a few milliseconds for one before answering None.
    InputEvent pollKey(PollWait wait);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace foodweb
