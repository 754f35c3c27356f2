// A program left running while a test drives it, ended when the object
// goes if it has not ended by itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace foodweb::testing {

class BackgroundProgram {
public:
    // Starts the program in `directory`, standard input empty, standard
    // output and error into files there. started() tells whether it did.
    // The program is killed if the test dies.
    BackgroundProgram(const std::vector<std::string>& arguments, const std::filesystem::path& directory);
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

private:
    std::filesystem::path outputFile_;
    std::filesystem::path errorFile_;
    pid_t process_ = -1;
    std::optional<int> exitStatus_;
};

}  // namespace foodweb::testing
