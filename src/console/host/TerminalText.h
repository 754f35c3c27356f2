// The text terminal: where the program's text goes before it switches to
// the graphics screen (and after it leaves it), and where keys come from in
// that mode when a window back end is used. Text goes to standard output;
// keys are read from standard input without waiting (raw mode on a tty).
// The end of standard input is reported as InputKind::EndOfInput.
#pragma once

#include <string_view>

#include "console/host/Host.h"

namespace foodweb {

class TerminalText {
public:
    TerminalText();
    ~TerminalText();
    TerminalText(const TerminalText&) = delete;
    TerminalText& operator=(const TerminalText&) = delete;

    void write(std::string_view text);
    void writeDiagnostic(std::string_view text);
    InputEvent pollKey();

private:
    struct State;
    State* state_;
};

}  // namespace foodweb
