// Standard input is read without blocking. On a terminal it is switched to
// raw mode (no line editing, no echo, Ctrl-C arriving as a key) the first
// time a key is asked for, and given back as found when this object goes.
// Terminal escape sequences for the cursor, editing and function keys are
// turned into "\0" + scan code; unknown ones are dropped. '\n' and '\r' are
// both Enter, DEL is Backspace.
#include "host/TerminalText.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "host/Keys.h"

namespace foodweb {

namespace {

constexpr int kKeyWaitMilliseconds = 5;
constexpr char kDeleteCharacter = '\x7f';

// The key of a CSI ("ESC [") or SS3 ("ESC O") sequence, from its first
// number (0 when absent) and its final character.
std::optional<keys::ScanCode> scanCodeOfSequence(int number, char final) {
    using namespace keys;
    switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF2;
    case 'R': return kF3;
    case 'S': return kF4;
    case '~': break;
    default: return std::nullopt;
    }
    switch (number) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 11: return kF1;
    case 12: return kF2;
    case 13: return kF3;
    case 14: return kF4;
    case 15: return kF5;
    case 17: return kF6;
    case 18: return kF7;
    case 19: return kF8;
    case 20: return kF9;
    case 21: return kF10;
    case 23: return kF11;
    case 24: return kF12;
    default: return std::nullopt;
    }
}

}  // namespace

struct TerminalText::State {
    bool rawModeTried = false;
    std::optional<termios> modeFound;  // set while standard input is in raw mode
    bool inputEnded = false;
    std::string pending;               // bytes read and not yet handed out

    void enterRawMode() {
        rawModeTried = true;
        termios mode{};
        if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &mode) != 0) {
            return;
        }
        termios raw = mode;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
            modeFound = mode;
        }
    }

    void readAvailable(int waitMilliseconds) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, waitMilliseconds);
        if (ready <= 0) {
            if (ready < 0 && errno != EINTR) {
                inputEnded = true;
            }
            return;
        }
        if ((input.revents & (POLLIN | POLLHUP)) == 0) {
            inputEnded = true;  // closed or invalid descriptor
            return;
        }
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count > 0) {
            pending.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            inputEnded = true;
        }
    }

    // Takes an escape sequence off the front of `pending` when one is
    // complete there; returns false (taking nothing) when the ESC stands
    // alone. A recognised sequence sets `key`.
    bool takeEscapeSequence(std::optional<KeyText>& key) {
        if (pending.size() < 3 || pending[0] != keys::kEscape || (pending[1] != '[' && pending[1] != 'O')) {
            return false;
        }
        int number = 0;
        bool numberEnded = false;
        for (std::size_t i = 2; i < pending.size(); ++i) {
            const char character = pending[i];
            if (character >= '0' && character <= '9') {
                if (!numberEnded && number < 1000) {
                    number = number * 10 + (character - '0');
                }
            } else if (character == ';') {
                numberEnded = true;
            } else {
                if (const auto code = scanCodeOfSequence(number, character)) {
                    key = keys::extendedKey(*code);
                }
                pending.erase(0, i + 1);
                return true;
            }
        }
        return false;
    }

    InputEvent nextKey() {
        std::optional<KeyText> key;
        if (!takeEscapeSequence(key)) {
            char character = pending[0];
            pending.erase(0, 1);
            if (character == '\n') {
                character = keys::kEnter;
            } else if (character == kDeleteCharacter) {
                character = keys::kBackspace;
            }
            key = KeyText(character);
        }
        if (!key) {
            return {};
        }
        return {InputKind::Key, *key};
    }
};

TerminalText::TerminalText() : state_(std::make_unique<State>()) {}

TerminalText::~TerminalText() {
    if (state_->modeFound) {
        tcsetattr(STDIN_FILENO, TCSANOW, &*state_->modeFound);
    }
}

void writeStandardOutput(std::string_view text) {
    static bool failed = false;
    if (failed) {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return;
    }
    failed = true;
    const int failure = errno;
    std::clearerr(stdout);
    const std::string message = failure == EPIPE || failure == EBADF
                                    ? "foodweb: standard output was closed\n"
                                    : std::string("foodweb: standard output: ") + std::strerror(failure) + "\n";
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
}

void TerminalText::write(std::string_view text) {
    writeStandardOutput(text);
}

void TerminalText::writeDiagnostic(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

InputEvent TerminalText::pollKey(PollWait wait) {
    if (!state_->rawModeTried) {
        state_->enterRawMode();
    }
    if (state_->pending.empty() && !state_->inputEnded) {
        state_->readAvailable(wait != PollWait::NoWait ? kKeyWaitMilliseconds : 0);
    }
    if (state_->pending.empty()) {
        return state_->inputEnded ? InputEvent{InputKind::EndOfInput, ""} : InputEvent{};
    }
    return state_->nextKey();
}

}  // namespace foodweb
