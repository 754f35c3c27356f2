/*
 * Runs a program as a child process and lets a test signal it, wait for it and read what it wrote.
 * The constructor forks, wires up the child's three standard streams and executes the program;
 * output travels through files, which can be read while it still runs. waitForExit() reaps the
 * child and stores its status, and that stored status tells sendSignal() and the destructor to
 * leave the process id alone.
 */
#include "BackgroundProgram.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace foodweb::testing {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& arguments,
                                     const std::filesystem::path& directory, Input input, Output outputTo)
    : outputFile_(directory / "program-stdout.txt"), errorFile_(directory / "program-stderr.txt") {
    // Without a terminal nothing is forked: process_ stays -1 and started() is false.
    if (input == Input::Terminal && ::openpty(&terminal_, &terminalInput_, nullptr, nullptr, nullptr) != 0) {
        return;
    }
    // Everything that allocates is built before the fork, as the child may not allocate. argv
    // points into these strings, so they must stay unchanged until exec.
    std::vector<std::string> strings = arguments;
    std::vector<char*> argv;
    for (std::string& argument : strings) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const std::string directoryName = directory.string();
    const std::string outputName = outputFile_.string();
    const std::string errorName = errorFile_.string();
    process_ = ::fork();
    if (process_ == 0) {
        // Only async-signal-safe calls until exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        int input = -1;
        // setsid() must come first, since only a session leader can take a controlling terminal.
        if (terminalInput_ >= 0) {
            // A session of its own with the terminal as its controlling one.
            ::close(terminal_);
            ::setsid();
            ::ioctl(terminalInput_, TIOCSCTTY, 0);
            input = terminalInput_;
        } else {
            input = ::open("/dev/null", O_RDONLY);
        }
        int output = -1;
        if (outputTo == Output::File) {
            output = ::open(outputName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        } else if (outputTo == Output::Closed) {
            output = ::open("/dev/null", O_WRONLY);  // a stand-in, closed after the others are in place
        } else {
            // With the read end closed, the first write raises SIGPIPE. An ignored signal would
            // stay ignored across exec, hence the reset.
            int ends[2];
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                output = ends[1];
            }
            ::signal(SIGPIPE, SIG_DFL);
        }
        const int error = ::open(errorName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // chdir comes after the opens, so relative file names still resolve against the parent's
        // directory. A failure here or in exec shows as exit status 127, with started() still
        // true.
        if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
            ::dup2(error, 2) < 0 || ::chdir(directoryName.c_str()) != 0) {
            ::_exit(127);
        }
        if (outputTo == Output::Closed) {
            ::close(1);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

std::string BackgroundProgram::standardOutput() const { return readWholeFile(outputFile_); }

std::string BackgroundProgram::standardError() const { return readWholeFile(errorFile_); }

BackgroundProgram::~BackgroundProgram() {
    // Once reaped, the process id may belong to another process, so it must not be signalled.
    if (started() && !exitStatus_) {
        ::kill(process_, SIGKILL);
        ::waitpid(process_, nullptr, 0);
    }
    for (const int descriptor : {terminal_, terminalInput_}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

void BackgroundProgram::sendSignal(int signal) const {
    if (started() && !exitStatus_) {
        ::kill(process_, signal);
    }
}

std::optional<termios> BackgroundProgram::terminalMode() const {
    termios mode{};
    if (terminalInput_ < 0 || ::tcgetattr(terminalInput_, &mode) != 0) {
        return std::nullopt;
    }
    return mode;
}

std::optional<int> BackgroundProgram::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (started() && !exitStatus_) {
        int status = 0;
        // Yields 0 while the child runs, so the deadline is checked only after a poll: a timeout
        // of 0 still notices an ended program.
        if (::waitpid(process_, &status, WNOHANG) == process_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitStatus_;
}

}  // namespace foodweb::testing
