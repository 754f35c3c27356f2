#include "host/TerminalText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/Keys.h"

namespace foodweb {
namespace {

// Puts a pipe holding `bytes` (then closed) in place of standard input for
// the life of the object.
class PipedStandardInput {
public:
    explicit PipedStandardInput(const std::string& bytes) : savedInput_(dup(STDIN_FILENO)) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(ends[1]);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
    }
    ~PipedStandardInput() {
        dup2(savedInput_, STDIN_FILENO);
        close(savedInput_);
    }
    PipedStandardInput(const PipedStandardInput&) = delete;
    PipedStandardInput& operator=(const PipedStandardInput&) = delete;

private:
    int savedInput_;
};

// Every key until the end of input, which must come within a bounded
// number of polls.
std::vector<std::string> keysUntilEnd(TerminalText& terminal) {
    std::vector<std::string> keys;
    for (int poll = 0; poll < 1000; ++poll) {
        const InputEvent event = terminal.pollKey(PollWait::MayWait);
        if (event.kind == InputKind::EndOfInput) {
            return keys;
        }
        if (event.kind == InputKind::Key) {
            keys.push_back(event.text.str());
        }
    }
    ADD_FAILURE() << "no end of input";
    return keys;
}

TEST(TerminalText, TurnsTerminalBytesIntoKeysAndEndsWithTheInput) {
    using namespace keys;
    const PipedStandardInput input(std::string("a\n\r") +
                                   "\x1b[A"       // cursor up
                                   "\x1b[1;5B"    // Ctrl + cursor down: still Down
                                   "\x1bOP"       // F1
                                   "\x1b[3~"      // Delete
                                   "\x1b[24~"     // F12
                                   "\x7f"         // DEL: Backspace
                                   "\x1b[99~"     // no such key: dropped
                                   "\x03z"
                                   "\x1b");       // Esc on its own
    TerminalText terminal;
    const std::vector<std::string> expected{
        "a", "\r", "\r", extendedKey(kUp).str(), extendedKey(kDown).str(), extendedKey(kF1).str(), extendedKey(kDelete).str(),
        extendedKey(kF12).str(), "\b", "\x03", "z", "\x1b"};
    EXPECT_EQ(keysUntilEnd(terminal), expected);
    EXPECT_EQ(terminal.pollKey(PollWait::MayWait).kind, InputKind::EndOfInput);
}

TEST(TerminalText, AClosedStandardInputIsTheEndOfInput) {
    const int savedInput = dup(STDIN_FILENO);
    close(STDIN_FILENO);
    TerminalText terminal;
    const InputEvent event = terminal.pollKey(PollWait::MayWait);
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    EXPECT_EQ(event.kind, InputKind::EndOfInput);
}

}  // namespace
}  // namespace foodweb
