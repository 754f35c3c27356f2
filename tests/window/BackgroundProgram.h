// A program left running while a test drives it, ended when the object
// goes if it has not ended by itself.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace foodweb::testing {

class BackgroundProgram {
public:
    // Where the program's standard input comes from: nowhere (empty), or a
    // pseudo-terminal of its own, as when a user starts it from a shell.
    enum class Input { Empty, Terminal };
    // Where its standard output goes: a file there, a pipe whose reader
    // has gone (`| head -1` once head has ended), with SIGPIPE in its
    // default disposition, or nowhere: closed (`>&-`).
    enum class Output { File, ClosedPipe, Closed };

    // Starts the program in `directory`, standard output (Output::File)
    // and error into files there. started() tells whether it did. The
    // program is killed if the test dies.
    BackgroundProgram(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                      Input input = Input::Empty, Output output = Output::File);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool started() const { return process_ > 0; }

    // What it wrote so far.
    std::string standardOutput() const;
    std::string standardError() const;

    // The exit status once the program has ended, nullopt if it is still
    // running after the timeout; -1 when it was killed by a signal.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    void sendSignal(int signal) const;

    // With Input::Terminal: the terminal's mode as it stands now.
    std::optional<termios> terminalMode() const;

private:
    std::filesystem::path outputFile_;
    std::filesystem::path errorFile_;
    pid_t process_ = -1;
    int terminal_ = -1;         // the pseudo-terminal's controlling side
    int terminalInput_ = -1;    // the program's side, kept open to read its mode
    std::optional<int> exitStatus_;
};

}  // namespace foodweb::testing
